/** @file
 * A real HTTP server on 127.0.0.1 for the web request tests, and the pump loop that drives
 * requests without a frame loop.
 *
 * Routes of the server:
 *   /hello            200 "hello world", text/plain, header "X-Answer: 42"
 *   /bytes            200, the binary body `BinaryBody()`
 *   /echo (GET, POST) 200, the request body back; every request header comes back as
 *                     "Echo-" + name, the method as "Echo-Method"
 *   /status/N         status N, body "status N"
 *   /slow             waits until the test releases the server, then 200 "late"
 *   /stream           `STREAM_SIZE` bytes of `PatternBytes` with a Content-Length: the first
 *                     half at once, the rest after the release
 *   /file             `FILE_SIZE` bytes of `PatternBytes`
 *   /redirect         302 to /hello; /loop redirects to itself; /redirect-to-file to file://
 *   /big/N            200, N bytes with a Content-Length; /chunked/N the same chunked (no length
 *                     told); /big-error/N status 500 with an N-byte page
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace httplib
{
class Server;
}

namespace testing_support
{

class HttpTestServer
{
public:
    static constexpr std::size_t STREAM_SIZE = 64 * 1024;
    static constexpr std::size_t FILE_SIZE = 100 * 1024 + 7;

    /// Binds a free port on 127.0.0.1 and serves on its own thread.
    HttpTestServer();
    /// Releases waiting handlers, stops the server and joins its thread.
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return _port; }
    std::string Url(std::string_view path) const;

    /// Lets every handler that waits (/slow, the second half of /stream) go on.
    void Release();
    /// Handlers waiting for the release right now.
    int WaitingCount() const { return _waiting.load(); }
    /// Requests that reached the server so far.
    int RequestCount() const { return _requests.load(); }

    /// `size` bytes of a fixed pattern that holds every byte value.
    static std::string PatternBytes(std::size_t size);
    static std::string BinaryBody();

private:
    void WaitForRelease();

    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;

    std::mutex _mutex;
    std::condition_variable _released;
    bool _isReleased = false;
    std::atomic<int> _waiting{0};
    std::atomic<int> _requests{0};
};

/// Runs `server` (already bound) on a new thread and returns once it accepts, so that
/// `stop` is sure to end it.
std::thread ServeInBackground(httplib::Server& server);

/// A loopback port that nothing listens on: bound, then closed.
int ClosedLoopbackPort();

/// Calls `WebRequest::PollAll` until `done` holds, waiting a few milliseconds for network
/// activity between polls. False when `done` never held within `maxPolls` polls.
bool PumpUntil(const std::function<bool()>& done, int maxPolls = 4000);

/// Each test gets a fresh server; nothing of a test's requests survives it.
class WebRequestTest : public ::testing::Test
{
protected:
    void TearDown() override;

    HttpTestServer server;
};

} // namespace testing_support
