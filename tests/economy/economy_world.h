/** @file
 * What the economy's and the ads' tests share: launches of the real game scene on one data
 * folder (each launch is the app started again) with a trusted clock the test sets, a host
 * whose connection the test switches, and the reports waiting in the report queue file.
 */
#pragma once

#include "engine/platform/desktop_host_application.h"
#include "engine/platform/desktop_trusted_clock.h"
#include "engine/platform/platform.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/post_scheduler.h"
#include "tests/game/game_world.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace economy_test
{

/// The time the test's clock shows: a wall clock the test moves (the device clock) and a
/// monotonic clock that stands still unless the test moves it.
struct TestTime
{
    static inline std::chrono::system_clock::time_point wall{std::chrono::hours(24 * 365 * 56 + 24 * 14)};
    static inline std::chrono::steady_clock::time_point steady{};
    static inline bool online = true;

    static void Reset()
    {
        wall = std::chrono::system_clock::time_point{std::chrono::hours(24 * 365 * 56 + 24 * 14)};
        steady = {};
        online = true;
    }
    /// The trusted clock as a launch reads it: the wall clock now, then monotonic time.
    static void Install(const std::filesystem::path& dataDir)
    {
        engine::DesktopTrustedClock::Sources sources{[] { return wall; }, [] { return steady; }};
        engine::Platform::SetTrustedTime(std::make_unique<engine::DesktopTrustedClock>(0.0, sources));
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
    options.beforeLoad = [dataDir, before] {
        TestTime::Install(dataDir);
        if (before)
            before();
    };
    auto world = std::make_unique<game_test::TestWorld>(dataDir, options);
    world->StepFrames(2); // the start steps
    return world;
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
