/** @file
 * A run killed in the middle (reports being written and posted, encryption on) loses no
 * report that reached the queue file: after the restart every one of them arrives, in order.
 *
 * The killed run is this test program started again as a child process (a clean process of
 * its own, no threads or connections inherited), which runs the SDK until the parent kills it.
 */
#include "engine/core/engine.h"
#include "engine/net/web_request.h"
#include "game/game_boot.h"
#include "gamesdk/cipher.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/sdk_config.h"
#include "tests/gamesdk/sdk_test_world.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace sdk_test;
using GameSdk::Cipher;
using GameSdk::Json;

namespace
{
constexpr const char* CHILD_DIR = "KELVARO_SDK_KILL_DIR";
constexpr const char* CHILD_CONFIG = "KELVARO_SDK_KILL_CONFIG";
constexpr const char* CHILD_FD = "KELVARO_SDK_KILL_FD";
constexpr const char* CHILD_ROUND = "KELVARO_SDK_KILL_ROUND";

/// The child: schedules one report per frame and runs frames until it is killed, telling the
/// parent the number of each frame it finished.
TEST(SdkKillChild, RunsUntilKilled)
{
    const char* dir = std::getenv(CHILD_DIR);
    if (!dir)
        GTEST_SKIP() << "only run as the child of SdkKill";
    const int fd = std::atoi(std::getenv(CHILD_FD));
    const std::string round = std::getenv(CHILD_ROUND);
    // The game's services without its scene, as the app starts them.
    game::BootOptions options;
    options.dataDir = dir;
    options.config = std::getenv(CHILD_CONFIG);
    options.draw = false;
    options.scene.clear();
    std::optional<game::GameBoot> boot;
    try
    {
        boot.emplace(std::move(options));
    }
    catch (const game::BootError&)
    {
        _exit(2);
    }
    engine::Engine& engine = boot->Engine();
    GameSdk::GameSdkManager& sdk = GameSdk::GameSdkManager::Instance();
    for (int frame = 0;; ++frame)
    {
        sdk.Protocol103(GameSdk::Protocol103Params().SetOpCode("killed").SetStatisticsObject(
            round + "-" + std::to_string(frame)));
        engine.StepFrames(1);
        engine::WebRequest::WaitForNetwork(2);
        if (write(fd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame))
            _exit(3);
    }
}

/// The marks ("oj") of the complete lines of an encrypted queue file, in file order.
std::vector<std::string> MarksInFile(const std::filesystem::path& file, const std::string& key)
{
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> marks;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = text.substr(start, end - start);
        const auto bytes = Cipher::TryBytesFromBase64String(line.substr(line.find('>') + 1));
        if (!bytes)
            continue;
        const Json reports = Json::parse(Cipher::GetString(Cipher::DecryptDES(*bytes, key)), nullptr, false);
        if (reports.is_array() && reports[0].value("op", "") == "killed")
            marks.push_back(reports[0]["oj"]);
    }
    return marks;
}

/// Every "killed" report the server has, by mark, in order of first arrival.
std::vector<std::string> FirstArrivals(const SdkWorld& world)
{
    std::vector<std::string> order;
    std::set<std::string> seen;
    for (const Json& r : world.StoredJson())
        if (r.value("op", "") == "killed" && seen.insert(r["oj"]).second)
            order.push_back(r["oj"]);
    return order;
}

/// The frame number in a mark "round-frame".
int FrameOf(const std::string& mark)
{
    return std::stoi(mark.substr(mark.find('-') + 1));
}

TEST(SdkKill, EveryReportInTheFileArrivesAfterAKill)
{
    WorldSettings settings;
    settings.encrypt = true;
    SdkWorld world(settings);
    world.EndRun(); // the child owns the data folder while it runs

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::set<std::string> durable;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back(std::string(CHILD_DIR) + "=" + world.DataDir().string());
        env.push_back(std::string(CHILD_CONFIG) + "=" + world.ConfigFile().string());
        env.push_back(std::string(CHILD_FD) + "=" + std::to_string(fds[1]));
        env.push_back(std::string(CHILD_ROUND) + "=" + std::to_string(round));
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=SdkKillChild.RunsUntilKilled";
        char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        close(fds[1]);

        // Kill at a different depth each round: while reports are written and posted.
        const std::size_t storedAtStart = world.Server().Store().ReportTotal();
        const std::size_t killAfter = storedAtStart + 15 + 25 * static_cast<std::size_t>(round);
        int frame = 0;
        while (static_cast<std::size_t>(world.Server().Store().ReportTotal()) < killAfter)
            ASSERT_EQ(read(fds[0], &frame, sizeof frame), static_cast<ssize_t>(sizeof frame))
                << "the child stopped";
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        for (const std::string& mark : MarksInFile(world.QueueFile(), settings.desKey))
            durable.insert(mark);
        const auto arrivedBefore = FirstArrivals(world);
        const std::set<std::string> before(arrivedBefore.begin(), arrivedBefore.end());
        EXPECT_TRUE(std::any_of(durable.begin(), durable.end(),
                                [&](const std::string& m) { return !before.contains(m); }))
            << "the kill left reports waiting in the file";

        // The next run delivers everything the file held.
        world.StartRun();
        world.Sdk();
        ASSERT_TRUE(world.FramesUntil(
            [&]
            {
                const auto arrived = FirstArrivals(world);
                const std::set<std::string> have(arrived.begin(), arrived.end());
                return std::includes(have.begin(), have.end(), durable.begin(), durable.end());
            },
            4000))
            << "reports of the file never arrived";
        ASSERT_TRUE(world.FramesUntil([&] { return world.Queue().PendingPostCount() == 0; }, 600));
        world.EndRun();

        // In order: within a round, first arrivals follow the frames they were made in.
        std::map<std::string, int> lastFrame;
        for (const std::string& mark : FirstArrivals(world))
        {
            const std::string r = mark.substr(0, mark.find('-'));
            if (lastFrame.contains(r))
            {
                EXPECT_GT(FrameOf(mark), lastFrame[r]) << mark;
            }
            lastFrame[r] = FrameOf(mark);
        }
        for (const auto& attempt : world.Server().Attempts())
            EXPECT_TRUE(attempt.stored) << attempt.error;
    }
}
} // namespace
