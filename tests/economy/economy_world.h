/** @file
 * What the economy's and the ads' tests share: launches of the real game scene on one data
 * folder (each launch is the app started again) with a trusted clock the test sets, a host
 * whose connection the test switches, the network time the day runs on (a loopback time
 * service), and the reports waiting in the report queue file.
 */
#pragma once

#include "engine/platform/desktop_host_application.h"
#include "engine/platform/desktop_trusted_clock.h"
#include "engine/platform/platform.h"
#include "engine/sched/clock.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/post_scheduler.h"
#include "net/async_task_scheduler.h"
#include "net/date_time_manager.h"
#include "tests/game/game_world.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace economy_test
{

/// The network time on 127.0.0.1 for every launch of the test process: the world-time
/// service answers `TestTime::network` (503 while the test has it down); the world-clock
/// service is always down, so the one answer decides.
class TimeService
{
public:
    static TimeService& Get()
    {
        static TimeService service;
        return service;
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    TimeService();
    ~TimeService()
    {
        _server.stop();
        if (_thread.joinable())
            _thread.join();
    }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

/// The time the test's clocks show: a wall clock (the device clock, which the player may
/// move), a monotonic clock that stands still unless the test moves it, and the network time
/// (seconds since 1970) that the time service answers, which is the day's trusted time.
struct TestTime
{
    static constexpr std::chrono::hours START{24 * 365 * 56 + 24 * 14};
    static inline std::chrono::system_clock::time_point wall{START};
    static inline std::chrono::steady_clock::time_point steady{};
    static inline std::atomic<std::int64_t> network{
        std::chrono::duration_cast<std::chrono::seconds>(START).count()};
    static inline std::atomic<bool> networkUp{true};
    /// The trusted clock's offset at launch, as `--clock-offset-hours` gives it.
    static inline double offsetHours = 0.0;
    static inline bool online = true;

    static void Reset()
    {
        wall = std::chrono::system_clock::time_point{START};
        steady = {};
        network = std::chrono::duration_cast<std::chrono::seconds>(START).count();
        networkUp = true;
        offsetHours = 0.0;
        online = true;
    }
    /// Moves the network time (the real time passing between launches).
    static void Pass(std::chrono::minutes later)
    {
        network += std::chrono::duration_cast<std::chrono::seconds>(later).count();
    }
    /// Local ticks of the network time as the service answers it now.
    static std::int64_t NetworkTicks()
    {
        const std::int64_t utc =
            engine::Clock::UNIX_EPOCH_TICKS + network.load() * engine::Clock::TICKS_PER_SECOND;
        return utc + engine::Clock::LocalOffsetSeconds(utc) * engine::Clock::TICKS_PER_SECOND;
    }
    /// The clocks as a launch reads them: the wall clock now, then monotonic time; the time
    /// services on the loopback service, asked anew.
    static void Install(const std::filesystem::path& dataDir)
    {
        engine::DesktopTrustedClock::Sources sources{[] { return wall; }, [] { return steady; }};
        engine::Platform::SetTrustedTime(std::make_unique<engine::DesktopTrustedClock>(offsetHours, sources));
        net::AsyncTaskScheduler::ResetForNewRun();
        net::DateTimeManager::ResetForNewRun();
        net::DateTimeManager::WORLD_TIME_API =
            TimeService::Get().BaseUrl() + net::DateTimeManager::WORLD_TIME_PATH;
        net::DateTimeManager::WORLD_CLOCK_API =
            TimeService::Get().BaseUrl() + net::DateTimeManager::WORLD_CLOCK_PATH;
        engine::HostSettings host;
        host.dataDir = dataDir;
        host.openLinks = false;
        host.networkReachable = [] { return online; };
        engine::Platform::SetHost(std::make_unique<engine::DesktopHostApplication>(host));
    }
};

/// Starts the app on `dataDir`; `before` runs after the clock and host are in, before the scene loads.
inline std::unique_ptr<game_test::TestWorld> Launch(const std::filesystem::path& dataDir,
                                                    std::function<void()> before = {})
{
    game_test::WorldOptions options;
    options.beforeLoad = [dataDir, before]
    {
        TestTime::Install(dataDir);
        if (before)
            before();
    };
    auto world = std::make_unique<game_test::TestWorld>(dataDir, options);
    world->StepFrames(2); // the start steps
    // The time services answer (or fail) over loopback in a few milliseconds; the launch is
    // over when the network time is known.
    for (int frame = 0; frame < 1000 && !net::DateTimeManager::Instance().IsTimeFetched(); ++frame)
    {
        world->StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(net::DateTimeManager::Instance().IsTimeFetched()) << "no answer from the time services";
    return world;
}

inline TimeService::TimeService()
{
    _server.Get(net::DateTimeManager::WORLD_TIME_PATH,
                [](const httplib::Request&, httplib::Response& res)
                {
                    if (!TestTime::networkUp)
                        res.status = 503;
                    else
                        res.set_content("{\"unixtime\": " + std::to_string(TestTime::network.load()) + "}",
                                        "application/json");
                });
    _server.Get(net::DateTimeManager::WORLD_CLOCK_PATH,
                [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    _port = _server.bind_to_any_port("127.0.0.1");
    // Bound and listening already: a request made before the thread runs waits in the queue.
    _thread = std::thread([this] { _server.listen_after_bind(); });
}

/// Steps frames until every report scheduled so far is in the queue file (at most 2 s of frames).
inline void FlushQueue(game_test::TestWorld& world)
{
    GameSdk::GameSdkManager* sdk = GameSdk::GameSdkManager::InstanceIfAny();
    GameSdk::PostScheduler* queue = sdk ? sdk->Scheduler() : nullptr;
    ASSERT_NE(queue, nullptr) << "the analytics SDK has no report queue";
    for (int frame = 0; frame < 120 && !(queue->IsTakenOver() && queue->WaitingWriteCount() == 0); ++frame)
    {
        world.StepFrames(1);
        queue->WaitForFileWork(std::chrono::seconds(10));
    }
    EXPECT_TRUE(queue->IsTakenOver() && queue->WaitingWriteCount() == 0) << "reports still wait for the file";
    queue->WaitForFileWork(std::chrono::seconds(10));
}

/// The report objects waiting in the queue file (each line: number, ">", the JSON text).
inline std::vector<nlohmann::json> QueuedReports(const std::filesystem::path& dataDir)
{
    if (GameSdk::GameSdkManager* sdk = GameSdk::GameSdkManager::InstanceIfAny(); sdk && sdk->Scheduler())
        sdk->Scheduler()->WaitForFileWork(std::chrono::seconds(10));
    std::vector<nlohmann::json> reports;
    std::ifstream in(dataDir / GameSdk::PostScheduler::DataFileName);
    for (std::string line; std::getline(in, line);)
    {
        const auto mark = line.find('>');
        if (mark == std::string::npos)
            continue;
        auto j = nlohmann::json::parse(line.substr(mark + 1), nullptr, false);
        if (j.is_array())
            for (auto& r : j)
                reports.push_back(r);
        else if (j.is_object())
            reports.push_back(j);
    }
    return reports;
}

/// The op codes of the queued 103 reports, in order.
inline std::vector<std::string> QueuedOps(const std::filesystem::path& dataDir)
{
    std::vector<std::string> ops;
    for (const auto& r : QueuedReports(dataDir))
        if (r.contains("op") && r["op"].is_string())
            ops.push_back(r["op"].get<std::string>());
    return ops;
}

} // namespace economy_test
