/*
 * Runs an HTTP server on a background thread and an engine stepped by hand on the test's thread,
 * so network code meets a real peer inside one process. A request passes through a counting
 * wrapper to the test's handler, and the engine picks up the reply when its poll system runs in a
 * later frame. The hit counts are shared between the threads under a mutex, and the release flag
 * is atomic. A run opens the stored settings before it builds the engine, and ending it takes the
 * engine down first and closes the settings last.
 */
#include "tests/net/net_test_world.h"

#include "engine/net/web_request.h"
#include "engine/resources/resources.h"
#include "engine/store/prefs.h"
#include "foundation/event_dispatcher.h"
#include "net/async_task_scheduler.h"
#include "net/bundle_manager.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iterator>

using namespace foundation;
using namespace net;

namespace net_test
{

LoopbackServer::LoopbackServer() : _server(std::make_unique<httplib::Server>())
{
    // One request per connection: a connection kept open would hold a serving thread for
    // the server's read timeout (5 s) after the client is done with it.
    _server->set_keep_alive_max_count(1);
    // Binding is separate from listening, so the port is known and `BaseUrl` is valid before the
    // thread starts.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // `stop` before the thread listens would be lost, and the join below would never end.
    while (!_server->is_running())
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer()
{
    // Has to come before the join: a handler still holding its answer would otherwise keep the
    // thread busy for up to 30 seconds.
    Release();
    _server->stop();
    _thread.join();
}

void LoopbackServer::Get(const std::string& path, Handler handler)
{
    _server->Get(path,
                 [this, path, handler](const httplib::Request& req, httplib::Response& res)
                 {
                     {
                         // The lock covers just the count. If it were held during the handler, a
                         // held answer would also block `Hits` on the test's thread.
                         std::lock_guard lock(_mutex);
                         ++_hits[path];
                     }
                     handler(req, res);
                 });
}

void LoopbackServer::Serve(const std::string& path, std::string body, std::string contentType)
{
    Get(path, [body, contentType](const httplib::Request&, httplib::Response& res)
        { res.set_content(body, contentType); });
}

std::string LoopbackServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(_port);
}

int LoopbackServer::Hits(const std::string& path) const
{
    std::lock_guard lock(_mutex);
    auto it = _hits.find(path);
    return it == _hits.end() ? 0 : it->second;
}

void LoopbackServer::Release()
{
    // The flag is not set back, so once a server is released, later calls to `HoldUntilReleased`
    // return at once.
    _released = true;
}

void LoopbackServer::HoldUntilReleased()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!_released && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

NetWorld::NetWorld()
{
    StartRun();
}

NetWorld::~NetWorld()
{
    EndRun();
}

// A gtest `ASSERT` needs a function that returns void and cannot stand in a constructor, so these
// steps have to stay out of `NetWorld()`.
void NetWorld::StartRun()
{
    engine::AppPaths::SetPersistentDataPath(DataDir());
    std::filesystem::create_directories(CacheDir());
    engine::AppPaths::SetTemporaryCachePath(CacheDir());
    ASSERT_TRUE(engine::Prefs::Open(DataDir()));
    AsyncTaskScheduler::ResetForNewRun();
    _engine = std::make_unique<engine::Engine>();
    _engine->AddSystem(engine::FramePhase::Poll, "web", [](float) { engine::WebRequest::PollAll(); });
    _engine->AddSystem(
        engine::FramePhase::EndOfFrame, "prefs", [](float) { engine::Prefs::CommitFrame(); }, 1000);
}

void NetWorld::EndRun()
{
    // The engine goes first so that no frame system can poll requests or commit settings during
    // the rest of the shutdown.
    _engine.reset();
    engine::WebRequest::ShutdownAll();
    EventDispatcher<>::Reset();
    engine::Prefs::Close();
}

void NetWorld::Restart()
{
    EndRun();
    StartRun();
}

void NetWorld::Frame()
{
    // With nothing pending the wait is skipped, so frames without network traffic cost no extra
    // time.
    if (engine::WebRequest::PendingCount() > 0)
        engine::WebRequest::WaitForNetwork(20);
    BundleManager::WaitForFileLoads(10000);
    _engine->StepFrames(1);
}

void NetWorld::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

bool NetWorld::FramesUntil(const std::function<bool()>& done, int maxFrames)
{
    // The condition is checked before each frame, so one that already holds costs no frame, and
    // once more after the last. A limit of 20 gives up to 20 frames and 21 checks.
    for (int i = 0; i < maxFrames; ++i)
    {
        if (done())
            return true;
        Frame();
    }
    return done();
}

std::string ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string, so a comparison fails without an
    // exception.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace net_test
