#include "net/web_loader.h"

#include "engine/net/web_request.h"
#include "engine/sched/time.h"

#include <fstream>
#include <iterator>

namespace net
{

namespace
{
constexpr const char* FILE_SCHEME = "file://";
}

WebLoader::WebLoader(std::string url) : _url(std::move(url))
{
}

WebLoader::~WebLoader()
{
    Dispose();
}

void WebLoader::Start()
{
    if (_url.rfind(FILE_SCHEME, 0) == 0)
    {
        _isFile = true;
        _startFrame = engine::Time::FrameCount();
        return;
    }
    _request = engine::WebRequest::Get(_url);
    _request->Send();
}

bool WebLoader::IsDone()
{
    if (_done)
        return true;
    if (_isFile)
    {
        if (_startFrame < 0 || engine::Time::FrameCount() <= _startFrame)
            return false;
        const std::string path = _url.substr(std::char_traits<char>::length(FILE_SCHEME));
        std::ifstream in(path, std::ios::binary);
        if (!in)
            _error = "Cannot open file: " + path;
        else
            _bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        _done = true;
        return true;
    }
    if (_request && _request->IsDone())
    {
        _error = _request->Error();
        _done = true;
    }
    return _done;
}

float WebLoader::Progress() const
{
    if (_done)
        return 1.0f;
    return _request ? _request->DownloadProgress() : 0.0f;
}

const std::vector<std::uint8_t>& WebLoader::Bytes() const
{
    return _request && !_isFile ? _request->Body() : _bytes;
}

void WebLoader::Dispose()
{
    if (_request && !_request->IsDone())
        _request->Abort();
}

} // namespace net
