/** @file
 * Web requests: HTTP(S) GET and POST over one libcurl multi handle, driven from the main
 * thread once per frame.
 *
 * A request is made with `Get` or `Post`, configured (headers, time limit, a file to download
 * into) and started with `Send`. Nothing happens inside `Send` except queueing: the transfer
 * runs while the engine loop calls `PollAll`, and the completion callback is called from a
 * later `PollAll`, on the main thread, exactly once (also after `Abort`). Everything here is
 * main-thread only; libcurl's own callbacks run inside `PollAll` and touch only the request
 * they belong to.
 *
 * Only http and https are spoken (also after redirects), certificates and host names are
 * always checked, and no signal is used for time-outs, so the process's signal handling is
 * left alone.
 *
 * Every response body has a size limit (`SetMaxResponseBytes`; `DEFAULT_MAX_RESPONSE_BYTES`
 * unless the caller gives one that fits what it fetches). A body past it, announced or
 * received, stops the transfer: the request ends with `DataProcessingError` and
 * "Response too large (...)", and nothing of it is kept (a download file is removed). The
 * body of an HTTP error is kept up to `MAX_ERROR_BODY_BYTES`; the transfer of a longer one is
 * stopped there and the request still ends as the HTTP error it is.
 *
 * Routines wait on a request with a named awaiter (see engine/sched/routine.h for why):
 * `auto done = WaitUntil([req] { return req->IsDone(); }); co_await done;`.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine
{

/// How a request ended.
enum class WebRequestResult
{
    /// Not sent yet, or still in flight.
    InProgress,
    /// A complete response with a status below 400.
    Success,
    /// No usable response: refused or unreachable host, time limit, TLS or certificate
    /// failure, a cut connection, a malformed URL or a protocol other than http/https.
    ConnectionError,
    /// A complete response with a status of 400 or more; its body is still readable.
    ProtocolError,
    /// The response arrived but could not be kept: the download file could not be written,
    /// or the body went past the request's size limit.
    DataProcessingError,
    /// Stopped by `Abort` or by `ShutdownAll`.
    Aborted,
};

/// Text form of a result, for log lines ("Success", "ConnectionError", ...).
const char* ToString(WebRequestResult result);

class WebRequest final : public std::enable_shared_from_this<WebRequest>
{
public:
    /// Called once when the request has ended, from `PollAll` on the main thread. The
    /// request stays alive for the whole call, even if the callback drops the last reference.
    using Callback = std::function<void(WebRequest&)>;

    /// Content type of `Post` when none is given: a URL-encoded form.
    static constexpr const char* FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";
    /// Redirects followed before the request fails.
    static constexpr int MAX_REDIRECTS = 10;
    /// Suffix of the file a download is written to until it is complete.
    static constexpr const char* PARTIAL_SUFFIX = ".part";
    /// Bytes of a response body when the caller sets no limit: more than any answer, page or
    /// document a game asks for, far less than memory.
    static constexpr std::uint64_t DEFAULT_MAX_RESPONSE_BYTES = 8ull * 1024 * 1024;
    /// Bytes of an error page kept (`Body`, `Text`); the rest is not fetched.
    static constexpr std::uint64_t MAX_ERROR_BODY_BYTES = 64 * 1024;

    static std::shared_ptr<WebRequest> Get(std::string url);
    /// A POST of `body` (bytes, sent as they are) with the header "Content-Type" set to
    /// `contentType` (a later `SetRequestHeader` may replace it).
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                            std::string_view contentType = FORM_CONTENT_TYPE);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // --- Before Send (each throws std::logic_error once the request has been sent) ---

    /// Sets a request header, replacing one of the same name (names compare without case).
    /// A name that is not an HTTP token, or a value with a line break or NUL, throws
    /// std::invalid_argument: such a header could smuggle other headers into the request.
    void SetRequestHeader(std::string_view name, std::string_view value);
    /// Time limit of the whole request in seconds; 0 (or less) means none.
    void SetTimeout(int seconds);
    int Timeout() const { return _timeoutSeconds; }
    /// Writes a successful response body into `path` instead of memory. The data goes to
    /// `path` + ".part" (folders are created) and is renamed over `path` only when the
    /// request succeeds; on any failure or abort the partial file is removed and `path` is
    /// left as it was. The body of an HTTP error stays in memory (`Body`, `Text`).
    void SetDownloadFile(std::filesystem::path path);
    const std::filesystem::path& DownloadFile() const { return _downloadFile; }
    /// The largest response body taken, in memory or in the download file; 0 (or less) means
    /// `DEFAULT_MAX_RESPONSE_BYTES`.
    void SetMaxResponseBytes(std::uint64_t bytes);
    std::uint64_t MaxResponseBytes() const { return _maxResponseBytes; }

    /// Starts the request. `onDone` (may be empty) runs in a later `PollAll`, never inside
    /// this call, also when the request fails at once (a malformed URL, say). Sending twice
    /// throws std::logic_error.
    void Send(Callback onDone = {});
    /// Stops the request: it is done at once with `Aborted` and the error "Request aborted";
    /// its callback runs in the next `PollAll`. Does nothing once the request is done. A
    /// request aborted before `Send` ends as aborted when it is sent.
    void Abort();

    // --- State and result ---

    const std::string& Url() const { return _url; }
    const std::string& Method() const { return _method; }
    bool IsSent() const { return _sent; }
    bool IsDone() const { return _done; }
    WebRequestResult Result() const { return _result; }
    /// HTTP status of the last response; 0 when none arrived.
    int ResponseCode() const { return _responseCode; }
    /// The response body (empty when it went to the download file).
    const std::vector<std::uint8_t>& Body() const { return _body; }
    /// The response body as text (bytes as received; UTF-8 by convention).
    std::string Text() const;
    /// Empty on success. Otherwise a short description: "Request timeout", "Cannot connect
    /// to destination host (...)", "HTTP/1.1 404 Not Found", "Request aborted", ...
    const std::string& Error() const { return _error; }
    /// A response arrived with a status of 400 or more.
    bool IsHttpError() const { return _result == WebRequestResult::ProtocolError; }
    /// The request ended without a usable response (connection error, data processing
    /// error or abort).
    bool IsNetworkError() const;
    /// Fraction of the request body sent, 0 to 1 (1 once a response has arrived).
    float UploadProgress() const { return _uploadProgress; }
    /// Fraction of the response body received, 0 to 1; stays 0 while the length is unknown
    /// and becomes 1 once the response is complete.
    float DownloadProgress() const { return _downloadProgress; }
    /// Bytes of response body received so far (in memory or in the file).
    std::uint64_t DownloadedBytes() const { return _downloadedBytes; }
    /// A header of the final response (after redirects), "" when absent. Names compare
    /// without case; repeated headers are joined with ", ".
    std::string ResponseHeader(std::string_view name) const;

    // --- The pump, driven by the engine loop ---

    /// Moves every transfer on without blocking, then calls the callbacks of the requests
    /// that ended before this call began. Requests that end inside a callback (a new request
    /// that fails at once, an abort) are delivered in the next call.
    static void PollAll();
    /// Blocks up to `milliseconds` until some transfer has network activity (returns at once
    /// when none is in flight). For tools and tests that pump requests without a frame loop;
    /// the frame loop itself never calls it.
    static void WaitForNetwork(int milliseconds);
    /// Requests sent whose callbacks have not run yet.
    static int PendingCount();
    /// At quit: aborts everything in flight and drops every pending callback without
    /// calling it (the objects they would touch are going away). Requests may be sent again
    /// afterwards.
    static void ShutdownAll();

private:
    struct Transfer;
    class Pump;

    WebRequest(std::string method, std::string url);

    /// Builds the libcurl transfer; returns an error text when it cannot be built.
    std::string Prepare();
    /// Records how the transfer ended (`code` is a CURLcode) and releases it.
    void Finish(int code);
    void FinishWith(WebRequestResult result, std::string error);
    void Deliver();

    std::string _method;
    std::string _url;
    std::string _requestBody;
    std::vector<std::pair<std::string, std::string>> _requestHeaders;
    int _timeoutSeconds = 0;
    std::filesystem::path _downloadFile;
    std::uint64_t _maxResponseBytes = DEFAULT_MAX_RESPONSE_BYTES;

    bool _sent = false;
    bool _done = false;
    Callback _callback;
    std::unique_ptr<Transfer> _transfer;

    WebRequestResult _result = WebRequestResult::InProgress;
    int _responseCode = 0;
    std::string _statusLine;
    std::vector<std::pair<std::string, std::string>> _responseHeaders;
    std::vector<std::uint8_t> _body;
    std::string _error;
    float _uploadProgress = 0.0f;
    float _downloadProgress = 0.0f;
    std::uint64_t _downloadedBytes = 0;
};

} // namespace engine
