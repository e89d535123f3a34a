/** @file
 * Web requests over one libcurl multi handle.
 *
 * [SECTION] Helpers
 * [SECTION] Transfer: the libcurl side of one request in flight
 * [SECTION] Pump: the multi handle and the requests it drives
 * [SECTION] WebRequest
 */
#include "engine/net/web_request.h"

#include "engine/core/debug_log.h"
#include "engine/net/web_request_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <stdexcept>

namespace engine
{

using namespace web_request_detail;

//-----------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------

namespace
{

/// Schemes spoken, at the start and after every redirect: no file://, ftp:// or others,
/// whatever a server or a configuration document puts into a URL.
constexpr const char* ALLOWED_PROTOCOLS = "http,https";
constexpr const char* ABORTED_ERROR = "Request aborted";

/// A short, stable description of a libcurl failure, with libcurl's detail in brackets.
std::string DescribeCurlError(CURLcode code, const char* detail)
{
    std::string text;
    switch (code)
    {
    case CURLE_OPERATION_TIMEDOUT:
        text = "Request timeout";
        break;
    case CURLE_COULDNT_CONNECT:
        text = "Cannot connect to destination host";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        text = "Cannot resolve destination host";
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        text = "Unsupported protocol";
        break;
    case CURLE_URL_MALFORMAT:
        text = "Malformed URL";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        text = "Server certificate not trusted";
        break;
    case CURLE_SSL_CONNECT_ERROR:
        text = "Unable to complete SSL connection";
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        text = "Redirect limit exceeded";
        break;
    default:
        text = curl_easy_strerror(code);
        break;
    }
    if (detail != nullptr && detail[0] != '\0')
    {
        std::string_view extra = Trim(detail);
        if (!extra.empty() && extra != text)
            text.append(" (").append(extra).append(")");
    }
    return text;
}

float Fraction(curl_off_t done, curl_off_t total)
{
    if (total <= 0)
        return 0.0f;
    return done >= total ? 1.0f : static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Transfer: the libcurl side of one request in flight
//-----------------------------------------------------------------------------

/// Everything libcurl needs while a request is in flight; released as soon as it ends, so a
/// finished request holds only its result. Destroying it closes and removes a partial
/// download file (abort, failure, shutdown).
struct WebRequest::Transfer
{
    explicit Transfer(WebRequest& owner) : request(owner) {}
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    WebRequest& request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    /// The download file being written (`partialPath`), once the first byte arrived.
    std::FILE* file = nullptr;
    std::filesystem::path partialPath;
    /// Why the download file could not be written; empty while all is well.
    std::string fileError;
    /// Set when the body went past the request's limit (the transfer was stopped for it).
    std::string sizeError;
    /// Set when an error page went past `MAX_ERROR_BODY_BYTES` (the rest was not fetched).
    bool errorBodyCut = false;

    bool OpenFile();
    bool WriteFile(const char* data, std::size_t size);
    /// Closes the download file and moves it over the target; false with `fileError` set
    /// when that fails.
    bool CommitFile();

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                          curl_off_t uploaded);
};

WebRequest::Transfer::~Transfer()
{
    if (file != nullptr)
        std::fclose(file);
    if (!partialPath.empty())
    {
        std::error_code ec;
        std::filesystem::remove(partialPath, ec);
    }
    curl_slist_free_all(headers);
    if (easy != nullptr)
        curl_easy_cleanup(easy);
}

bool WebRequest::Transfer::OpenFile()
{
    if (file != nullptr)
        return true;
    if (!fileError.empty())
        return false;
    const std::filesystem::path& target = request._downloadFile;
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    partialPath = target;
    partialPath += PARTIAL_SUFFIX;
    file = std::fopen(partialPath.c_str(), "wb");
    if (file == nullptr)
    {
        fileError = "Cannot write download file " + target.string() + ": " + std::strerror(errno);
        partialPath.clear(); // nothing was created, nothing to remove
        return false;
    }
    return true;
}

bool WebRequest::Transfer::WriteFile(const char* data, std::size_t size)
{
    if (!OpenFile())
        return false;
    if (std::fwrite(data, 1, size, file) != size)
    {
        fileError =
            "Cannot write download file " + request._downloadFile.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WebRequest::Transfer::CommitFile()
{
    if (!OpenFile()) // an empty body still makes an (empty) file
        return false;
    const bool written = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!written || !closed)
    {
        fileError =
            "Cannot write download file " + request._downloadFile.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(partialPath, request._downloadFile, ec);
    if (ec)
    {
        fileError = "Cannot move download into " + request._downloadFile.string() + ": " + ec.message();
        return false;
    }
    partialPath.clear(); // it is the target now
    return true;
}

std::size_t WebRequest::Transfer::OnBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<Transfer*>(self);
    WebRequest& request = transfer.request;
    const std::size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
    {
        // An error page is not what was asked for: the caller gets its beginning, in memory.
        const std::uint64_t room =
            MAX_ERROR_BODY_BYTES - std::min<std::uint64_t>(request._body.size(), MAX_ERROR_BODY_BYTES);
        request._body.insert(request._body.end(), data, data + std::min<std::uint64_t>(bytes, room));
        request._downloadedBytes += bytes;
        if (bytes > room)
        {
            transfer.errorBodyCut = true;
            return 0; // libcurl stops the transfer with CURLE_WRITE_ERROR
        }
        return bytes;
    }
    if (request._downloadedBytes + bytes > request._maxResponseBytes)
    {
        transfer.sizeError = TooLarge(request._maxResponseBytes);
        return 0;
    }
    if (!request._downloadFile.empty())
    {
        if (!transfer.WriteFile(data, bytes))
            return 0; // libcurl stops the transfer with CURLE_WRITE_ERROR
    }
    else
    {
        request._body.insert(request._body.end(), data, data + bytes);
    }
    request._downloadedBytes += bytes;
    return bytes;
}

std::size_t WebRequest::Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<Transfer*>(self);
    WebRequest& request = transfer.request;
    const std::size_t bytes = size * count;
    std::string_view line = Trim(std::string_view(data, bytes));
    // A body announced past the limit is not fetched at all (an error page is, in part).
    if (const auto colon = line.find(':');
        colon != std::string_view::npos && EqualsNoCase(Trim(line.substr(0, colon)), "Content-Length"))
    {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        const std::string_view value = Trim(line.substr(colon + 1));
        std::uint64_t length = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        const bool tooLong =
            ec == std::errc::result_out_of_range || (ec == std::errc() && length > request._maxResponseBytes);
        if (status < 300 && tooLong)
        {
            transfer.sizeError = TooLarge(request._maxResponseBytes);
            return 0;
        }
    }
    if (line.starts_with("HTTP/"))
    {
        // A new response begins (after a redirect or an interim answer): only the final
        // response's headers are kept.
        request._statusLine = std::string(line);
        request._responseHeaders.clear();
    }
    else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0)
    {
        const std::string_view name = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        auto existing = std::find_if(request._responseHeaders.begin(), request._responseHeaders.end(),
                                     [&](const auto& header) { return EqualsNoCase(header.first, name); });
        if (existing != request._responseHeaders.end())
            existing->second.append(", ").append(value);
        else
            request._responseHeaders.emplace_back(std::string(name), std::string(value));
    }
    return bytes;
}

int WebRequest::Transfer::OnProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                                     curl_off_t uploadTotal, curl_off_t uploaded)
{
    WebRequest& request = static_cast<Transfer*>(self)->request;
    if (uploadTotal > 0)
        request._uploadProgress = Fraction(uploaded, uploadTotal);
    if (downloadTotal > 0)
        request._downloadProgress = Fraction(downloaded, downloadTotal);
    return 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Pump: the multi handle and the requests it drives
//-----------------------------------------------------------------------------

/// The one multi handle of the process and the requests it owns between `Send` and the end
/// of their callbacks. Holding them here keeps a request alive while it is in flight even
/// when its sender dropped it.
class WebRequest::Pump
{
public:
    static Pump& Instance()
    {
        static Pump pump;
        return pump;
    }

    ~Pump()
    {
        Shutdown();
        curl_global_cleanup();
    }

    /// Hands a prepared request to libcurl; returns an error text when it cannot start.
    std::string Start(const std::shared_ptr<WebRequest>& request)
    {
        if (_multi == nullptr)
            _multi = curl_multi_init();
        if (_multi == nullptr)
            return "Cannot start the request: no transfer handle";
        const CURLMcode code = curl_multi_add_handle(_multi, request->_transfer->easy);
        if (code != CURLM_OK)
            return std::string("Cannot start the request: ") + curl_multi_strerror(code);
        _active.push_back(request);
        return {};
    }

    /// Takes a request out of libcurl's hands (abort).
    void Detach(WebRequest& request)
    {
        auto it =
            std::find_if(_active.begin(), _active.end(), [&](const auto& r) { return r.get() == &request; });
        if (it == _active.end())
            return;
        if (_multi != nullptr && request._transfer != nullptr)
            curl_multi_remove_handle(_multi, request._transfer->easy);
        _active.erase(it);
    }

    void QueueDelivery(std::shared_ptr<WebRequest> request) { _finished.push_back(std::move(request)); }

    void Poll()
    {
        if (_multi != nullptr && !_active.empty())
        {
            int running = 0;
            const CURLMcode code = curl_multi_perform(_multi, &running);
            if (code != CURLM_OK)
                DebugLog::LogError(std::string("WebRequest: transfer driver failed: ") +
                                   curl_multi_strerror(code));
            CollectFinished();
        }

        // Callbacks run last, outside libcurl, so that they may send, abort or drop requests.
        std::vector<std::shared_ptr<WebRequest>> batch;
        batch.swap(_finished);
        const int generation = _generation;
        for (const std::shared_ptr<WebRequest>& request : batch)
        {
            if (_generation != generation)
                break; // a callback shut everything down: the rest is dropped, as at quit
            request->Deliver();
        }
    }

    void Wait(int milliseconds)
    {
        if (_multi == nullptr || _active.empty() || milliseconds <= 0)
            return;
        curl_multi_poll(_multi, nullptr, 0, milliseconds, nullptr);
    }

    int Pending() const { return static_cast<int>(_active.size() + _finished.size()); }

    void Shutdown()
    {
        ++_generation;
        std::vector<std::shared_ptr<WebRequest>> active;
        std::vector<std::shared_ptr<WebRequest>> finished;
        active.swap(_active);
        finished.swap(_finished);
        // Callbacks are destroyed last, after libcurl is shut: whatever they captured may
        // start new requests from its destructor.
        std::vector<Callback> dropped;
        for (const std::shared_ptr<WebRequest>& request : active)
        {
            if (_multi != nullptr && request->_transfer != nullptr)
                curl_multi_remove_handle(_multi, request->_transfer->easy);
            request->_transfer.reset();
            request->FinishWith(WebRequestResult::Aborted, ABORTED_ERROR);
            dropped.push_back(std::move(request->_callback));
            request->_callback = nullptr;
        }
        for (const std::shared_ptr<WebRequest>& request : finished)
        {
            dropped.push_back(std::move(request->_callback));
            request->_callback = nullptr;
        }
        if (_multi != nullptr)
        {
            curl_multi_cleanup(_multi);
            _multi = nullptr;
        }
    }

private:
    Pump() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void CollectFinished()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(_multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result; // `message` dies with the handle's removal
            curl_multi_remove_handle(_multi, easy);
            auto it =
                std::find_if(_active.begin(), _active.end(),
                             [&](const auto& request)
                             { return request->_transfer != nullptr && request->_transfer->easy == easy; });
            if (it == _active.end())
                continue;
            std::shared_ptr<WebRequest> request = std::move(*it);
            _active.erase(it);
            request->Finish(result);
            _finished.push_back(std::move(request));
        }
    }

    CURLM* _multi = nullptr;
    /// Requests inside the multi handle, in the order they were sent.
    std::vector<std::shared_ptr<WebRequest>> _active;
    /// Requests that ended and wait for their callback, in the order they ended.
    std::vector<std::shared_ptr<WebRequest>> _finished;
    /// Raised by every shutdown, so a delivery loop notices one made by a callback.
    int _generation = 0;
};

//-----------------------------------------------------------------------------
// [SECTION] WebRequest
//-----------------------------------------------------------------------------

WebRequest::WebRequest(std::string method, std::string url) : _method(std::move(method)), _url(std::move(url))
{
}

WebRequest::~WebRequest() = default;

void WebRequest::Send(Callback onDone)
{
    if (_sent)
        throw std::logic_error("WebRequest: Send called twice for " + _method + " " +
                               std::string(WithoutQuery(_url)));
    _sent = true;
    _callback = std::move(onDone);
    std::shared_ptr<WebRequest> self = shared_from_this();
    Pump& pump = Pump::Instance();
    if (_done) // aborted before it was sent
    {
        pump.QueueDelivery(std::move(self));
        return;
    }
    std::string error = Prepare();
    if (error.empty())
        error = pump.Start(self);
    if (!error.empty())
    {
        _transfer.reset();
        FinishWith(WebRequestResult::ConnectionError, std::move(error));
        pump.QueueDelivery(std::move(self));
    }
}

void WebRequest::Abort()
{
    if (_done)
        return;
    if (!_sent)
    {
        FinishWith(WebRequestResult::Aborted, ABORTED_ERROR);
        return;
    }
    std::shared_ptr<WebRequest> self = shared_from_this();
    Pump& pump = Pump::Instance();
    pump.Detach(*this);
    _transfer.reset(); // removes a partial download
    FinishWith(WebRequestResult::Aborted, ABORTED_ERROR);
    pump.QueueDelivery(std::move(self));
}

std::string WebRequest::Prepare()
{
    // libcurl would guess "http" for a URL without a scheme ("host/path", "mailto:a@b");
    // a request names its scheme, and only the allowed ones.
    const auto schemeEnd = _url.find("://");
    if (schemeEnd == std::string::npos)
        return "Malformed URL (no http:// or https:// in front)";
    const std::string_view scheme = std::string_view(_url).substr(0, schemeEnd);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        return "Unsupported protocol (" + std::string(scheme) + ")";

    _transfer = std::make_unique<Transfer>(*this);
    Transfer& transfer = *_transfer;
    transfer.easy = curl_easy_init();
    if (transfer.easy == nullptr)
        return "Cannot create the request";
    CURL* easy = transfer.easy;

    bool hasContentType = false;
    bool hasExpect = false;
    for (const auto& [name, value] : _requestHeaders)
    {
        hasContentType = hasContentType || EqualsNoCase(name, "Content-Type");
        hasExpect = hasExpect || EqualsNoCase(name, "Expect");
        // libcurl reads "Name:" as "remove this header"; "Name;" sends it empty.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* grown = curl_slist_append(transfer.headers, line.c_str());
        if (grown == nullptr)
            return "Cannot create the request: out of memory";
        transfer.headers = grown;
    }
    const bool isPost = _method == "POST";
    // No "Expect: 100-continue" round trip before large bodies, and no content type that
    // the caller did not ask for.
    for (const char* line :
         {isPost && !hasExpect ? "Expect:" : nullptr, isPost && !hasContentType ? "Content-Type:" : nullptr})
    {
        if (line == nullptr)
            continue;
        curl_slist* grown = curl_slist_append(transfer.headers, line);
        if (grown == nullptr)
            return "Cannot create the request: out of memory";
        transfer.headers = grown;
    }

    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value)
    {
        if (code == CURLE_OK)
            code = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_URL, _url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    set(CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(MAX_REDIRECTS));
    // Certificates and host names are always checked; there is deliberately no way to turn
    // this off.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    set(CURLOPT_NOPROGRESS, 0L);
    if (_timeoutSeconds > 0)
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(_timeoutSeconds) * 1000L);
    if (isPost)
    {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_requestBody.size()));
        set(CURLOPT_POSTFIELDS, _requestBody.data()); // not copied: the body lives in the request
    }
    else
    {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (transfer.headers != nullptr)
        set(CURLOPT_HTTPHEADER, transfer.headers);
    if (code != CURLE_OK)
        return DescribeCurlError(code, transfer.errorBuffer);
    return {};
}

void WebRequest::Finish(int code)
{
    const auto result = static_cast<CURLcode>(code);
    Transfer& transfer = *_transfer;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    _responseCode = static_cast<int>(status);

    if (!transfer.sizeError.empty())
    {
        _body.clear();
        FinishWith(WebRequestResult::DataProcessingError, transfer.sizeError);
    }
    else if ((result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.errorBodyCut)) && status >= 400)
    {
        _uploadProgress = _downloadProgress = 1.0f;
        FinishWith(WebRequestResult::ProtocolError,
                   _statusLine.empty() ? "HTTP error " + std::to_string(status) : _statusLine);
    }
    else if (result == CURLE_OK)
    {
        _uploadProgress = _downloadProgress = 1.0f;
        if (!_downloadFile.empty() && !transfer.CommitFile())
            FinishWith(WebRequestResult::DataProcessingError, transfer.fileError);
        else
            FinishWith(WebRequestResult::Success, {});
    }
    else if (result == CURLE_WRITE_ERROR && !transfer.fileError.empty())
    {
        FinishWith(WebRequestResult::DataProcessingError, transfer.fileError);
    }
    else
    {
        FinishWith(WebRequestResult::ConnectionError, DescribeCurlError(result, transfer.errorBuffer));
    }
    _transfer.reset(); // frees the handle; a partial file that was not committed goes with it
}

void WebRequest::FinishWith(WebRequestResult result, std::string error)
{
    _result = result;
    _error = std::move(error);
    _done = true;
}

void WebRequest::Deliver()
{
    Callback callback = std::move(_callback);
    _callback = nullptr;
    if (!callback)
        return;
    try
    {
        callback(*this);
    }
    catch (const std::exception& e)
    {
        // One faulty callback must not cost the others their delivery.
        DebugLog::LogError("WebRequest: the callback of " + _method + " " + std::string(WithoutQuery(_url)) +
                           " threw: " + e.what());
    }
}

void WebRequest::PollAll()
{
    Pump::Instance().Poll();
}

void WebRequest::WaitForNetwork(int milliseconds)
{
    Pump::Instance().Wait(milliseconds);
}

int WebRequest::PendingCount()
{
    return Pump::Instance().Pending();
}

void WebRequest::ShutdownAll()
{
    Pump::Instance().Shutdown();
}

} // namespace engine
