/*
 * Loads a URL by one of two routes: `Start` sends a web request or only notes the frame for a
 * file, and `IsDone`, polled until it returns true, reads the file or picks up the request's
 * outcome. `Error` and `Bytes` are meaningful after that. File bytes live in the loader, web bytes
 * stay in the request.
 */
#include "net/web_loader.h"

#include "engine/net/web_request.h"
#include "engine/sched/time.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace net
{

namespace
{
constexpr const char* FILE_SCHEME = "file://";
}

WebLoader::WebLoader(std::string url, std::uint64_t maxBytes) : _url(std::move(url)), _maxBytes(maxBytes)
{
}

WebLoader::~WebLoader()
{
    Dispose();
}

void WebLoader::Start()
{
    // Matches at the very start only, and case-sensitively; any other URL goes to the web request.
    if (_url.rfind(FILE_SCHEME, 0) == 0)
    {
        _isFile = true;
        _startFrame = engine::Time::FrameCount();
        return;
    }
    _request = engine::WebRequest::Get(_url);
    _request->SetMaxResponseBytes(_maxBytes);
    _request->Send();
}

bool WebLoader::IsDone()
{
    if (_done)
        return true;
    if (_isFile)
    {
        // Started on frame 10, the file is read by the first poll on frame 11 or later.
        if (_startFrame < 0 || engine::Time::FrameCount() <= _startFrame)
            return false;
        const std::string path = _url.substr(std::char_traits<char>::length(FILE_SCHEME));
        std::error_code ec;
        std::ifstream in;
        // Only a regular file, of a size that fits: a device or a FIFO named here never ends.
        if (std::filesystem::is_regular_file(path, ec))
            in.open(path, std::ios::binary);
        // A stream that was never opened still tests as good, so a missing file shows up through
        // `ec` from this call, and a failed open through `in`.
        const auto size = in ? std::filesystem::file_size(path, ec) : 0;
        if (!in || ec)
            _error = "Cannot open file: " + path;
        else if (size > _maxBytes)
            _error = "File too large (more than " + std::to_string(_maxBytes) + " bytes): " + path;
        else
        {
            _bytes.resize(static_cast<std::size_t>(size));
            in.read(reinterpret_cast<char*>(_bytes.data()), static_cast<std::streamsize>(size));
            // Trims the buffer to what was really read, should the file have shrunk since it was
            // measured.
            _bytes.resize(static_cast<std::size_t>(in.gcount()));
        }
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
