/** @file
 * The framework network tests' world: a data folder with stored settings, an engine whose
 * frames the test steps by hand (web requests polled, stored settings committed each frame),
 * a fresh task scheduler, and a loopback HTTP server on 127.0.0.1 as the real peer.
 *
 * `Frame` waits (bounded) for network activity before it steps, so an answer that is on the
 * wire arrives in the frame that follows, whatever the machine's speed; a peer that holds its
 * answer back holds back only the frames that wait for it.
 */
#pragma once

#include "engine/core/engine.h"
#include "tests/support/test_support.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib
{
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace net_test
{

/// An HTTP server on 127.0.0.1 (a free port), serving on its own thread; counts requests.
class LoopbackServer
{
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// Answers GET `path` with `handler` (counted per path).
    void Get(const std::string& path, Handler handler);
    /// Answers GET `path` with `body` and status 200.
    void Serve(const std::string& path, std::string body,
               std::string contentType = "application/octet-stream");
    /// "http://127.0.0.1:PORT".
    std::string BaseUrl() const;
    int Hits(const std::string& path) const;
    /// Releases every handler that holds its answer back (`HoldUntilReleased`).
    void Release();
    /// Blocks the serving thread until `Release` (or the server stops); bounded by 30 s.
    void HoldUntilReleased();

private:
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::map<std::string, int> _hits;
    std::atomic<bool> _released{false};
};

class NetWorld
{
public:
    NetWorld();
    ~NetWorld();
    NetWorld(const NetWorld&) = delete;
    NetWorld& operator=(const NetWorld&) = delete;

    engine::Engine& Engine() { return *_engine; }
    const std::filesystem::path& DataDir() const { return _data.Path(); }
    std::filesystem::path CacheDir() const { return _data.Path() / "cache"; }

    /// One frame of 1/60 s, after waiting up to 20 ms for network activity.
    void Frame();
    void Frames(int count);
    /// Steps frames until `done` holds; false when `maxFrames` went by first.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 1500);

    /// Ends the app run and starts another on the same data folder (a relaunch).
    void Restart();

private:
    void StartRun();
    void EndRun();

    testing_support::TempDir _data;
    std::unique_ptr<engine::Engine> _engine;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace net_test
