/** @file
 * Web requests in the browser build: the same `WebRequest` as on the desktop, carried by the
 * browser's fetch (emscripten's Fetch API over XMLHttpRequest) instead of libcurl.
 *
 * The browser runs the transfer between frames and calls back on the page's one thread; the
 * result is only recorded there, and `PollAll` delivers it in a frame, as on the desktop. The
 * time limit is the request's own (checked by `PollAll`, "Request timeout"), an abort closes
 * the transfer at once, and the results and errors are the desktop's: a response of 400 or
 * more is a protocol error with its body, no response is a connection error. The browser
 * follows redirects itself and checks certificates; a page may reach another origin only
 * where that origin allows it (CORS), which a refused request reports as a connection error.
 * The size limits are the desktop's: a body past `MaxResponseBytes` fails with "Response too
 * large" and nothing of it is kept (the transfer is closed at the first progress past it), and
 * an error page keeps its first `MAX_ERROR_BODY_BYTES`.
 *
 * [SECTION] Helpers
 * [SECTION] Transfer: the browser's side of one request in flight
 * [SECTION] Pump: the requests in flight and those to deliver
 * [SECTION] WebRequest
 */
#include "engine/core/debug_log.h"
#include "engine/net/web_request.h"
#include "engine/net/web_request_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>
#include <stdexcept>

namespace engine
{

using namespace web_request_detail;

//-----------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------

namespace
{

constexpr const char* ABORTED_ERROR = "Request aborted";

double NowSeconds()
{
    return emscripten_get_now() / 1000.0;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Transfer: the browser's side of one request in flight
//-----------------------------------------------------------------------------

/// One fetch in flight. The browser's callbacks only record how it ended; the request reads
/// that in `PollAll`. Closing the fetch (abort, shutdown) detaches it first, so a late
/// callback of the browser finds no transfer.
struct WebRequest::Transfer
{
    enum class State
    {
        Running,
        Succeeded,
        Failed,
    };

    explicit Transfer(WebRequest& owner) : request(owner) {}
    ~Transfer()
    {
        if (fetch != nullptr)
        {
            fetch->userData = nullptr;
            emscripten_fetch_close(fetch);
        }
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    WebRequest& request;
    emscripten_fetch_t* fetch = nullptr;
    /// Header names and values, each NUL-terminated, and the list of pointers the fetch reads.
    std::vector<std::string> headerText;
    std::vector<const char*> headerList;
    double startedAt = 0.0;
    State state = State::Running;
    /// Set when a body went past the request's size limit; the transfer then ends at once.
    bool tooLarge = false;

    static void OnSuccess(emscripten_fetch_t* fetch)
    {
        if (auto* self = static_cast<Transfer*>(fetch->userData))
            self->state = State::Succeeded;
    }
    static void OnError(emscripten_fetch_t* fetch)
    {
        if (auto* self = static_cast<Transfer*>(fetch->userData))
            self->state = State::Failed;
    }
    static void OnProgress(emscripten_fetch_t* fetch)
    {
        auto* self = static_cast<Transfer*>(fetch->userData);
        if (self == nullptr)
            return;
        WebRequest& request = self->request;
        request._uploadProgress = 1.0f; // the browser reports no upload progress here
        request._downloadedBytes = fetch->dataOffset + fetch->numBytes;
        const std::uint64_t announced = fetch->totalBytes > 0 ? fetch->totalBytes : 0;
        if (fetch->status < 400 &&
            (request._downloadedBytes > request._maxResponseBytes || announced > request._maxResponseBytes))
        {
            self->tooLarge = true;
            self->state = State::Failed; // closed by the next poll, outside the browser's callback
            return;
        }
        if (fetch->totalBytes > 0)
            request._downloadProgress = std::min(
                1.0f, static_cast<float>(static_cast<double>(request._downloadedBytes) / fetch->totalBytes));
    }
};

//-----------------------------------------------------------------------------
// [SECTION] Pump: the requests in flight and those to deliver
//-----------------------------------------------------------------------------

class WebRequest::Pump
{
public:
    static Pump& Instance()
    {
        static Pump pump;
        return pump;
    }

    void Start(std::shared_ptr<WebRequest> request) { _active.push_back(std::move(request)); }

    void Detach(WebRequest& request)
    {
        auto it =
            std::find_if(_active.begin(), _active.end(), [&](const auto& r) { return r.get() == &request; });
        if (it != _active.end())
            _active.erase(it);
    }

    void QueueDelivery(std::shared_ptr<WebRequest> request) { _finished.push_back(std::move(request)); }

    void Poll()
    {
        // Ended transfers (and those past their time limit) in the order they were sent.
        const double now = NowSeconds();
        for (auto it = _active.begin(); it != _active.end();)
        {
            WebRequest& request = **it;
            Transfer& transfer = *request._transfer;
            const bool late = request._timeoutSeconds > 0 && transfer.state == Transfer::State::Running &&
                              now - transfer.startedAt >= request._timeoutSeconds;
            if (transfer.state == Transfer::State::Running && !late)
            {
                ++it;
                continue;
            }
            std::shared_ptr<WebRequest> done = std::move(*it);
            it = _active.erase(it);
            done->Finish(late ? -1 : 0);
            _finished.push_back(std::move(done));
        }

        std::vector<std::shared_ptr<WebRequest>> batch;
        batch.swap(_finished);
        const int generation = _generation;
        for (const std::shared_ptr<WebRequest>& request : batch)
        {
            if (_generation != generation)
                break;
            request->Deliver();
        }
    }

    int Pending() const { return static_cast<int>(_active.size() + _finished.size()); }

    void Shutdown()
    {
        ++_generation;
        std::vector<std::shared_ptr<WebRequest>> active;
        std::vector<std::shared_ptr<WebRequest>> finished;
        active.swap(_active);
        finished.swap(_finished);
        std::vector<Callback> dropped;
        for (const std::shared_ptr<WebRequest>& request : active)
        {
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
    }

private:
    std::vector<std::shared_ptr<WebRequest>> _active;
    std::vector<std::shared_ptr<WebRequest>> _finished;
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
    const std::string error = Prepare();
    if (error.empty())
        pump.Start(self);
    else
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
    _transfer.reset(); // closes the fetch
    FinishWith(WebRequestResult::Aborted, ABORTED_ERROR);
    pump.QueueDelivery(std::move(self));
}

std::string WebRequest::Prepare()
{
    const auto schemeEnd = _url.find("://");
    if (schemeEnd == std::string::npos)
        return "Malformed URL (no http:// or https:// in front)";
    const std::string_view scheme = std::string_view(_url).substr(0, schemeEnd);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        return "Unsupported protocol (" + std::string(scheme) + ")";

    _transfer = std::make_unique<Transfer>(*this);
    Transfer& transfer = *_transfer;
    for (const auto& [name, value] : _requestHeaders)
    {
        transfer.headerText.push_back(name);
        transfer.headerText.push_back(value);
    }
    for (const std::string& text : transfer.headerText)
        transfer.headerList.push_back(text.c_str());
    transfer.headerList.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", _method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.requestHeaders = transfer.headerList.data();
    if (_method == "POST")
    {
        attr.requestData = _requestBody.data(); // not copied: the body lives in the request
        attr.requestDataSize = _requestBody.size();
    }
    attr.userData = &transfer;
    attr.onsuccess = &Transfer::OnSuccess;
    attr.onerror = &Transfer::OnError;
    attr.onprogress = &Transfer::OnProgress;
    transfer.startedAt = NowSeconds();
    transfer.fetch = emscripten_fetch(&attr, _url.c_str());
    if (transfer.fetch == nullptr)
        return "Cannot create the request";
    return {};
}

void WebRequest::Finish(int code)
{
    Transfer& transfer = *_transfer;
    emscripten_fetch_t* fetch = transfer.fetch;
    if (code != 0)
    {
        FinishWith(WebRequestResult::ConnectionError, "Request timeout");
        _transfer.reset();
        return;
    }
    const std::size_t received = fetch->data != nullptr ? static_cast<std::size_t>(fetch->numBytes) : 0;
    if (transfer.tooLarge || (fetch->status > 0 && fetch->status < 400 && received > _maxResponseBytes))
    {
        _responseCode = fetch->status;
        _body.clear();
        FinishWith(WebRequestResult::DataProcessingError, TooLarge(_maxResponseBytes));
        _transfer.reset();
        return;
    }
    _responseCode = fetch->status;
    _statusLine = fetch->statusText[0] != '\0'
                      ? "HTTP " + std::to_string(fetch->status) + " " + fetch->statusText
                      : std::string();
    if (const std::size_t length = emscripten_fetch_get_response_headers_length(fetch); length > 0)
    {
        std::string text(length + 1, '\0');
        emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
        std::string_view rest(text.c_str());
        while (!rest.empty())
        {
            const auto end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string_view name = Trim(line.substr(0, colon));
            const std::string_view value = Trim(line.substr(colon + 1));
            auto same = std::find_if(_responseHeaders.begin(), _responseHeaders.end(),
                                     [&](const auto& header) { return EqualsNoCase(header.first, name); });
            if (same != _responseHeaders.end())
                same->second.append(", ").append(value);
            else
                _responseHeaders.emplace_back(std::string(name), std::string(value));
        }
    }
    if (fetch->status == 0)
    {
        // The browser tells a page nothing more of a failure (refused, unreachable, a CORS
        // refusal, a certificate): all of them are "no response".
        FinishWith(WebRequestResult::ConnectionError, "Cannot connect to destination host");
        _transfer.reset();
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(fetch->data);
    const std::size_t size = fetch->data != nullptr ? static_cast<std::size_t>(fetch->numBytes) : 0;
    _uploadProgress = _downloadProgress = 1.0f;
    _downloadedBytes = size;
    if (fetch->status >= 400)
    {
        _body.assign(bytes, bytes + std::min<std::size_t>(size, MAX_ERROR_BODY_BYTES));
        FinishWith(WebRequestResult::ProtocolError,
                   _statusLine.empty() ? "HTTP error " + std::to_string(fetch->status) : _statusLine);
    }
    else if (!_downloadFile.empty())
    {
        // The whole body is in memory already: it is written beside the target and renamed.
        std::filesystem::path partial = _downloadFile;
        partial += PARTIAL_SUFFIX;
        std::error_code ec;
        if (_downloadFile.has_parent_path())
            std::filesystem::create_directories(_downloadFile.parent_path(), ec);
        std::FILE* file = std::fopen(partial.c_str(), "wb");
        bool ok = file != nullptr && std::fwrite(bytes, 1, size, file) == size;
        if (file != nullptr)
            ok = std::fclose(file) == 0 && ok;
        if (ok)
            std::filesystem::rename(partial, _downloadFile, ec);
        if (!ok || ec)
        {
            std::filesystem::remove(partial, ec);
            FinishWith(WebRequestResult::DataProcessingError,
                       "Cannot write download file " + _downloadFile.string() + ": " + std::strerror(errno));
        }
        else
            FinishWith(WebRequestResult::Success, {});
    }
    else
    {
        _body.assign(bytes, bytes + size);
        FinishWith(WebRequestResult::Success, {});
    }
    _transfer.reset();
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

void WebRequest::WaitForNetwork(int)
{
    // The page cannot block: the browser moves transfers on between frames.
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
