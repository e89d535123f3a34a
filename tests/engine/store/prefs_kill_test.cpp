/** @file
 * A process killed in the middle of a stream of frame commits loses at most the frame in
 * progress, and the store it leaves opens cleanly.
 */
#include "engine/core/debug_log.h"
#include "engine/store/prefs.h"
#include "tests/support/test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using engine::Prefs;

/// The key that frame `n` stores: "k<N>".
std::string FrameKey(int n)
{
    std::string key = "k";
    key += std::to_string(n);
    return key;
}

/// The child's loop: frame N stores "k<N>" = N, a payload and "last" = N, commits, and
/// reports N through the pipe. It runs until killed.
[[noreturn]] void WriteFramesForever(const std::filesystem::path& dir, int reportFd)
{
    if (!Prefs::Open(dir))
        _exit(2);
    for (int n = Prefs::GetInt("last", -1) + 1;; ++n)
    {
        Prefs::SetInt(FrameKey(n), n);
        // Some bulk so that the log grows and checkpoints happen during the stream.
        Prefs::SetString("payload", std::string(512, static_cast<char>('a' + n % 26)));
        Prefs::SetInt("last", n);
        Prefs::CommitFrame();
        if (Prefs::HasPendingWrites())
            _exit(3);
        if (write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n))
            _exit(4);
    }
}

/// Kills and reaps the child if the test leaves early, so that no writer outlives it.
struct ChildGuard
{
    pid_t pid = -1;
    ~ChildGuard()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(PrefsKill, AKilledWriterLosesAtMostTheFrameInProgress)
{
    testing_support::TempDir dir;
    engine::LogCapture log;
    ASSERT_FALSE(Prefs::IsOpen()) << "the child must not inherit an open store";

    constexpr int ROUNDS = 4;
    constexpr int REPORTS_BEFORE_KILL = 400;
    int lastSeen = -1;
    for (int round = 0; round < ROUNDS; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(fds[0]);
            WriteFramesForever(dir.Path(), fds[1]);
        }
        ChildGuard guard{child};
        close(fds[1]);

        int reported = -1;
        for (int count = 0; count < REPORTS_BEFORE_KILL; ++count)
        {
            int n = 0;
            ASSERT_EQ(read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n)) << "the child stopped";
            reported = n;
        }
        // The child keeps committing while the signal is on its way: the kill lands
        // anywhere in a frame, a commit or a checkpoint.
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        guard.pid = -1;
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGKILL);

        ASSERT_TRUE(Prefs::Open(dir.Path()));
        const int last = Prefs::GetInt("last", -1);
        EXPECT_GE(last, reported) << "every reported commit is on disk";
        EXPECT_GT(reported, lastSeen);
        int missing = 0;
        for (int n = 0; n <= last; ++n)
            missing += Prefs::GetInt(FrameKey(n), -1) != n;
        EXPECT_EQ(missing, 0) << "of frames 0.." << last;
        EXPECT_FALSE(Prefs::HasKey(FrameKey(last + 1))) << "a frame is all or nothing";
        EXPECT_EQ(Prefs::GetString("payload"), std::string(512, static_cast<char>('a' + last % 26)));
        EXPECT_EQ(Prefs::All().size(), static_cast<std::size_t>(last + 3));
        lastSeen = last;
        Prefs::Close();
    }
    EXPECT_FALSE(log.Contains("damaged"));
}

} // namespace
