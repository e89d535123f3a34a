/** @file
 * `WebLoader`: the older, simpler loader of a URL's bytes that loader tasks use. It speaks
 * http and https through the engine's web requests and reads "file://" URLs from disk on the
 * next frame's poll (never inside the call that starts it), without a time limit. Either way
 * at most `maxBytes` are taken: a longer answer or file is an error, and nothing of it is kept.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
class WebRequest;
}

namespace net
{

class WebLoader
{
public:
    /// Bytes taken when the caller names no limit (the web requests' own default).
    static constexpr std::uint64_t DefaultMaxBytes = 8 * 1024 * 1024;

    explicit WebLoader(std::string url, std::uint64_t maxBytes = DefaultMaxBytes);
    ~WebLoader();
    WebLoader(const WebLoader&) = delete;
    WebLoader& operator=(const WebLoader&) = delete;

    /// Starts the load; the result is there once `IsDone` (checked each frame by a routine).
    void Start();
    /// Polls a file load (no-op for a web load, which the engine's pump moves on).
    bool IsDone();
    float Progress() const;
    /// Empty on success.
    const std::string& Error() const { return _error; }
    const std::vector<std::uint8_t>& Bytes() const;
    const std::string& Url() const { return _url; }
    /// Aborts a load in flight.
    void Dispose();

private:
    std::string _url;
    std::uint64_t _maxBytes;
    std::shared_ptr<engine::WebRequest> _request;
    std::int64_t _startFrame = -1;
    bool _done = false;
    bool _isFile = false;
    std::string _error;
    std::vector<std::uint8_t> _bytes;
};

} // namespace net
