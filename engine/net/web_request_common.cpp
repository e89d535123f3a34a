/** @file
 * The parts of `WebRequest` that do not depend on what carries the request: making and
 * configuring one, and reading its answer. Each back-end (web_request.cpp over libcurl,
 * web_request_fetch.cpp over the browser's fetch) adds sending, polling and delivery.
 */
#include "engine/net/web_request.h"
#include "engine/net/web_request_text.h"

#include <stdexcept>

namespace engine
{

using namespace web_request_detail;

// Hands out requests under shared ownership, which `Send` needs because it calls
// `shared_from_this`. The setters store settings that the back-end reads while it prepares and
// finishes the transfer; once `_sent` is set they throw `std::logic_error`. The readers only look
// at the result, body and headers recorded when the transfer ended, so before that they give empty
// text and no network error.
const char* ToString(WebRequestResult result)
{
    switch (result)
    {
    case WebRequestResult::InProgress:
        return "InProgress";
    case WebRequestResult::Success:
        return "Success";
    case WebRequestResult::ConnectionError:
        return "ConnectionError";
    case WebRequestResult::ProtocolError:
        return "ProtocolError";
    case WebRequestResult::DataProcessingError:
        return "DataProcessingError";
    case WebRequestResult::Aborted:
        return "Aborted";
    }
    return "?";
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url)
{
    return std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string_view contentType)
{
    std::shared_ptr<WebRequest> request(new WebRequest("POST", std::move(url)));
    request->_requestBody = std::move(body);
    // An empty type adds no header; a malformed one throws here, before the caller gets a request.
    if (!contentType.empty())
        request->SetRequestHeader("Content-Type", contentType);
    return request;
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value)
{
    if (_sent)
        throw std::logic_error("WebRequest: cannot change a request after Send");
    if (!IsToken(name))
        throw std::invalid_argument("WebRequest: invalid header name \"" + std::string(name) + "\"");
    // The explicit length 3 keeps the NUL in the search set. The check runs before `Trim`, so
    // "abc\r\n" is refused, not shortened.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw std::invalid_argument("WebRequest: the value of header " + std::string(name) +
                                    " holds a line break or NUL");
    value = Trim(value);
    // Setting "content-type" after `Post` added "Content-Type" replaces the value but keeps the
    // first spelling and position.
    auto existing = std::find_if(_requestHeaders.begin(), _requestHeaders.end(),
                                 [&](const auto& header) { return EqualsNoCase(header.first, name); });
    if (existing != _requestHeaders.end())
        existing->second = std::string(value);
    else
        _requestHeaders.emplace_back(std::string(name), std::string(value));
}

void WebRequest::SetTimeout(int seconds)
{
    if (_sent)
        throw std::logic_error("WebRequest: cannot change a request after Send");
    // Zero means no time limit, so -5 also turns it off.
    _timeoutSeconds = seconds > 0 ? seconds : 0;
}

void WebRequest::SetDownloadFile(std::filesystem::path path)
{
    if (_sent)
        throw std::logic_error("WebRequest: cannot change a request after Send");
    _downloadFile = std::move(path);
}

void WebRequest::SetMaxResponseBytes(std::uint64_t bytes)
{
    if (_sent)
        throw std::logic_error("WebRequest: cannot change a request after Send");
    // Zero restores the default limit; it does not mean unlimited.
    _maxResponseBytes = bytes > 0 ? bytes : DEFAULT_MAX_RESPONSE_BYTES;
}

std::string WebRequest::Text() const
{
    return std::string(_body.begin(), _body.end());
}

bool WebRequest::IsNetworkError() const
{
    // `ProtocolError` is left out because a server did answer, for example with 404.
    return _result == WebRequestResult::ConnectionError || _result == WebRequestResult::DataProcessingError ||
           _result == WebRequestResult::Aborted;
}

std::string WebRequest::ResponseHeader(std::string_view name) const
{
    for (const auto& [headerName, value] : _responseHeaders)
        if (EqualsNoCase(headerName, name))
            return value;
    // A missing header and one with an empty value look the same to the caller.
    return {};
}

} // namespace engine
