/** @file
 * The persistent report queue across restarts: pending lines first and in order, the
 * rewritten file, broken and posted lines, counters, the per-frame write limit, an unwritable
 * file, and the pause after failed posts.
 */
#include "engine/core/debug_log.h"
#include "engine/resources/resources.h"
#include "engine/sched/worker_threads.h"
#include "engine/store/prefs.h"
#include "foundation/log.h"
#include "gamesdk/cipher.h"
#include "gamesdk/key.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/post_transport.h"
#include "tests/gamesdk/sdk_test_world.h"
#include "tests/support/test_support.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>

using namespace foundation;

using namespace sdk_test;
using GameSdk::Cipher;
using GameSdk::Json;
using GameSdk::Key;
using GameSdk::PostScheduler;
using GameSdk::Protocol103Params;

namespace
{
/// A plain request text of an operation report marked `mark` ("oj").
std::string Report(const std::string& mark)
{
    return R"([{"pn":4,"ct":"2026-01-02 03:04:05","op":"queued","oj":")" + mark + R"("}])";
}

std::string EncryptedReport(const std::string& mark)
{
    return Cipher::BytesToBase64String(Cipher::EncryptDES(Report(mark), "k3lv4r0!"));
}

/// The "oj" marks of the stored operation reports, in arrival order.
std::vector<std::string> StoredMarks(const SdkWorld& world)
{
    std::vector<std::string> marks;
    for (const Json& r : world.StoredJson())
        if (r.value("op", "") == "queued")
            marks.push_back(r.value("oj", ""));
    return marks;
}

/// Stored counters and a queue file, as a previous run left them.
void Leave(SdkWorld& world, int scheduled, int posted, const std::string& file)
{
    world.EndRun();
    ASSERT_TRUE(engine::Prefs::Open(world.DataDir()));
    engine::Prefs::SetInt(Key::PrefScheduledCount, scheduled);
    engine::Prefs::SetInt(Key::PrefPostedCount, posted);
    ASSERT_TRUE(engine::Prefs::Save());
    engine::Prefs::Close();
    world.WriteQueueFile(file);
    world.StartRun();
}

/// Turns the framework log on for the test and captures the console.
struct LogOn
{
    LogOn() { Log::SetOpenLog(true); }
    ~LogOn() { Log::SetOpenLog(false); }
    engine::LogCapture capture;
};

TEST(PostScheduler, FirstRunCreatesTheFileAndNumbersFromOne)
{
    SdkWorld world;
    ASSERT_FALSE(std::filesystem::exists(world.QueueFile()));
    world.Sdk();
    ASSERT_TRUE(world.UntilStored(1));
    const auto lines = world.QueueLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 2), "1>");
    EXPECT_EQ(world.Queue().ScheduledCount(), 1);
    EXPECT_TRUE(world.FramesUntil([&] { return world.Queue().PostedCount() == 1; }, 10));
    EXPECT_EQ(engine::Prefs::GetInt(Key::PrefPostedCount), 1);
}

TEST(PostScheduler, PendingLinesGoFirstInOrderAndTheRewrittenFileHoldsOnlyThem)
{
    for (bool encrypt : {false, true})
    {
        SCOPED_TRACE(encrypt ? "encrypted" : "plain");
        SdkWorld world(Encrypted(encrypt));
        const auto text = [&](const std::string& mark)
        { return encrypt ? EncryptedReport(mark) : Report(mark); };
        Leave(world, 7, 5, "5>" + text("five") + "\n6>" + text("six") + "\n7>" + text("seven") + "\n");

        // Scheduled before the file is read: behind the pending lines.
        world.Sdk().Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("new"));
        world.Frames(1); // take-over: the file is rewritten
        EXPECT_EQ(world.QueueLines(), (std::vector<std::string>{"6>" + text("six"), "7>" + text("seven")}));
        EXPECT_EQ(world.Queue().ReadLineCount(), 3);

        ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() == 3; }));
        EXPECT_EQ(StoredMarks(world), (std::vector<std::string>{"six", "seven", "new"}));
        ASSERT_TRUE(world.FramesUntil([&] { return world.Queue().PendingPostCount() == 0; }));
        // The new reports got 8 and up (the operation report, then protocol 19 of start-up).
        const auto lines = world.QueueLines();
        EXPECT_EQ(lines.at(2).substr(0, 2), "8>");
        EXPECT_EQ(world.Queue().PostedCount(), world.Queue().ScheduledCount());
    }
}

TEST(PostScheduler, WithoutThreadsTheMainThreadKeepsTheSameOrderAndLosesNoReport)
{
    // The browser build has no threads: the file is read and written on the main thread.
    engine::SetWorkerThreadsAvailable(false);
    {
        SdkWorld world;
        Leave(world, 7, 5, "5>" + Report("five") + "\n6>" + Report("six") + "\n7>" + Report("seven") + "\n");
        const auto threads = []
        { return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}); };
        const auto before = threads();
        world.Sdk().Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("new"));
        EXPECT_EQ(threads(), before) << "the queue started no thread of its own";
        world.Frames(1);
        EXPECT_EQ(world.QueueLines(),
                  (std::vector<std::string>{"6>" + Report("six"), "7>" + Report("seven")}));
        for (int i = 0; i < 25; ++i) // more than a frame's write limit
            world.Sdk().Protocol103(
                Protocol103Params().SetOpCode("queued").SetStatisticsObject("n" + std::to_string(i)));
        ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() == 28; }));
        std::vector<std::string> expected{"six", "seven", "new"};
        for (int i = 0; i < 25; ++i)
            expected.push_back("n" + std::to_string(i));
        EXPECT_EQ(StoredMarks(world), expected);
        ASSERT_TRUE(world.FramesUntil([&] { return world.Queue().PendingPostCount() == 0; }));
        EXPECT_EQ(world.Queue().PostedCount(), world.Queue().ScheduledCount());
    }
    engine::SetWorkerThreadsAvailable(true);
}

TEST(PostScheduler, PostedBrokenAndUnnumberedLinesAreDropped)
{
    LogOn log;
    SdkWorld world;
    Leave(world, 9, 3,
          "2>" + Report("posted") + "\n" +                           // at or below the posted counter
              "0>" + Report("zero") + "\n" +                         // numbered 0
              "x>" + Report("nan") + "\n" +                          // not a number
              "no separator\n" +                                     //
              "4>" + Report("four") + "\n" +                         //
              "5>[{\"pn\":4,\"op\":\"cut\n" +                        // cut short
              "6>  " + Report("six") + "  \n" +                      // white space around the text is trimmed
              "7>" + EncryptedReport("seven").substr(0, 10) + "\n" + // not whole blocks
              "9>" + Report("nine")); // the last line, whole but without its line feed
    world.Sdk();
    world.Frames(1);
    EXPECT_EQ(world.QueueLines(),
              (std::vector<std::string>{"4>" + Report("four"), "6>" + Report("six"), "9>" + Report("nine")}));
    EXPECT_TRUE(log.capture.Contains("PostScheduler.HandleDataLine: broken line: 5>[{\"pn\":4,\"op\":\"cut"));
    EXPECT_TRUE(log.capture.Contains("PostScheduler.HandleDataLine: broken line: 7>"));
    ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() == 3; }));
    EXPECT_EQ(StoredMarks(world), (std::vector<std::string>{"four", "six", "nine"}));
}

TEST(PostScheduler, AnEncryptedLineCutByAKillIsDroppedAndWholeOnesSurvive)
{
    SdkWorld world(Encrypted(true));
    // Base64 cut after a multiple of 32 characters is still whole 8-byte blocks.
    const std::string whole =
        Cipher::BytesToBase64String(Cipher::EncryptDES(Report("long-enough-mark-xx"), "k3lv4r0!"));
    ASSERT_GT(whole.size(), 64u);
    const std::string cut = whole.substr(0, 64);
    ASSERT_TRUE(Cipher::IsBase64OfDesBlocks(cut));
    Leave(world, 3, 1, "2>" + whole + "\n3>" + cut);
    world.Sdk();
    world.Frames(1);
    EXPECT_EQ(world.QueueLines(), (std::vector<std::string>{"2>" + whole}));
    ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() == 1; }));
    EXPECT_EQ(StoredMarks(world), (std::vector<std::string>{"long-enough-mark-xx"}));
}

TEST(PostScheduler, TheScheduledCounterCoversEveryNumberInTheFile)
{
    SdkWorld world;
    // The counter write of the last run was lost: the file is ahead of it.
    Leave(world, 5, 5, "6>" + Report("six") + "\n7>" + Report("seven") + "\n");
    world.Sdk();
    world.Frames(1);
    EXPECT_GE(world.Queue().ScheduledCount(), 7);
    ASSERT_TRUE(world.FramesUntil(
        [&] { return world.Queue().PendingPostCount() == 0 && world.Queue().PostedCount() >= 8; }));
    for (const std::string& line : world.QueueLines())
        EXPECT_TRUE(line.starts_with("6>") || line.starts_with("7>") || line.starts_with("8>")) << line;

    // After the restart nothing numbered up to the posted counter is sent again.
    const std::size_t stored = world.Stored().size();
    world.Restart();
    world.Sdk();
    ASSERT_TRUE(world.UntilStored(stored + 1)); // this run's protocol 19
    world.Frames(30);
    EXPECT_EQ(world.Stored().size(), stored + 1);
    EXPECT_EQ(StoredMarks(world), (std::vector<std::string>{"six", "seven"}));
}

TEST(PostScheduler, ACounterWithNoNumberLeftStartsAgainWithoutLosingAReport)
{
    SdkWorld world;
    // A damaged file holds the largest number there is. New reports used to share it, and
    // once the first of them was confirmed the rest counted as posted at the next start.
    Leave(world, 5, 5, "2147483647>" + Report("largest") + "\n");
    world.Sdk();
    ASSERT_TRUE(
        world.FramesUntil([&] { return StoredMarks(world).size() == 1 && world.Queue().PostedCount() > 0; }));
    world.Server().FailNext(1000); // what follows stays pending in this run
    world.Sdk().Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("after"));
    world.Sdk().Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("later"));
    world.Frames(3);
    std::set<std::string> numbers;
    for (const std::string& line : world.QueueLines())
        EXPECT_TRUE(numbers.insert(line.substr(0, line.find('>'))).second) << "number used twice: " << line;
    EXPECT_LT(world.Queue().ScheduledCount(), 100);

    world.Restart();
    world.Server().FailNext(0);
    world.Sdk();
    ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() >= 3; }));
    EXPECT_EQ(StoredMarks(world), (std::vector<std::string>{"largest", "after", "later"}));
}

TEST(PostScheduler, PendingLinesUnderOneNumberGetNumbersOfTheirOwn)
{
    SdkWorld world;
    // Found by fuzzing: a damaged file with two pending lines numbered 4. Once the first was
    // confirmed, the second counted as posted at the next start and was lost.
    Leave(world, 4, 3, "4>" + Report("a") + "\n4>" + Report("b") + "\n");
    world.Sdk();
    world.Frames(1);
    ASSERT_GE(world.QueueLines().size(), 2u);
    EXPECT_EQ(world.QueueLines().at(0), "4>" + Report("a"));
    EXPECT_EQ(world.QueueLines().at(1), "5>" + Report("b"));
    ASSERT_TRUE(world.FramesUntil(
        [&] { return StoredMarks(world).size() == 1 && world.Queue().PostedCount() >= 4; }));
    world.Server().FailNext(1000); // "b" is still waiting when the app ends
    world.Frames(2);
    world.Restart();
    world.Server().FailNext(0);
    world.Sdk();
    ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() >= 2; }));
    EXPECT_EQ(StoredMarks(world), (std::vector<std::string>{"a", "b"}));
}

TEST(PostScheduler, AtMostTenNewLinesAreWrittenPerFrame)
{
    SdkWorld world;
    world.Sdk();
    ASSERT_TRUE(world.UntilStored(1)); // start-up's protocol 19
    for (int i = 0; i < 25; ++i)
        world.Sdk().Protocol103(
            Protocol103Params().SetOpCode("queued").SetStatisticsObject(std::to_string(i)));
    std::vector<std::size_t> growth;
    for (int frame = 0; frame < 4; ++frame)
    {
        const std::size_t size = world.QueueLines().size();
        world.Frames(1);
        growth.push_back(world.QueueLines().size() - size);
    }
    EXPECT_EQ(growth, (std::vector<std::size_t>{10, 10, 5, 0}));
    ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() == 25; }));
    std::vector<std::string> expected;
    for (int i = 0; i < 25; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(StoredMarks(world), expected);
}

TEST(PostScheduler, AFileThatCannotBeWrittenKeepsTheReportsInMemoryUntilItCan)
{
    LogOn log;
    SdkWorld world;
    const auto blocker = world.QueueFile().string() + PostScheduler::TempFileSuffix;
    std::filesystem::create_directory(blocker); // the rewrite's temporary file cannot be made
    world.Sdk();
    world.Sdk().Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("a"));
    ASSERT_TRUE(world.FramesUntil(
        [&] { return StoredMarks(world).size() == 1 && world.Queue().PendingPostCount() == 0; }));
    EXPECT_TRUE(log.capture.Contains("PostScheduler.WriteLines: cannot create"));
    EXPECT_FALSE(std::filesystem::exists(world.QueueFile()));

    // The server is away now: reports pile up; then the file can be written again.
    world.Server().FailNext(1000);
    world.Sdk().Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("b"));
    world.Frames(3);
    std::filesystem::remove(blocker);
    world.Sdk().Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("c"));
    world.Frames(3);
    // Every pending report is in the file, the ones from while it could not be written too.
    const auto lines = world.QueueLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"oj\":\"b\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"oj\":\"c\""), std::string::npos);
}

TEST(PostScheduler, AFailedPostWaitsTenSecondsThenTriesTheSameReportAgain)
{
    struct Case
    {
        const char* name;
        std::function<void(statsd::StatsServer&)> fail;
        std::function<void(statsd::StatsServer&)> heal;
    };
    const std::vector<Case> cases = {
        {"HTTP error", [](statsd::StatsServer& s) { s.FailNext(2, 503); }, [](statsd::StatsServer&) {}},
        {"no confirmed SUCCESS", [](statsd::StatsServer& s) { s.SetAnswer(R"({"sc":"FAIL"})"); },
         [](statsd::StatsServer& s) { s.SetAnswer(std::nullopt); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SdkWorld world;
        world.Sdk();
        ASSERT_TRUE(world.UntilStored(1));
        ASSERT_TRUE(world.FramesUntil([&] { return world.Queue().PendingPostCount() == 0; }, 10));
        c.fail(world.Server());
        const int posted = world.Queue().PostedCount();
        world.Sdk().Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("x"));

        std::vector<int> attemptFrames;
        std::size_t seen = world.Server().AttemptCount();
        for (int frame = 0; frame < 1400 && attemptFrames.size() < 3; ++frame)
        {
            world.Frames(1);
            if (world.Server().AttemptCount() > seen)
            {
                seen = world.Server().AttemptCount();
                attemptFrames.push_back(frame);
                if (attemptFrames.size() == 2)
                    c.heal(world.Server());
            }
            if (attemptFrames.size() < 3)
            {
                EXPECT_EQ(world.Queue().PostedCount(), posted);
            }
        }
        ASSERT_EQ(attemptFrames.size(), 3u);
        // 10 s of frames at 60 per second between attempts (plus the frames of the hand-over).
        for (int i = 1; i < 3; ++i)
        {
            EXPECT_GE(attemptFrames[i] - attemptFrames[i - 1], 600);
            EXPECT_LE(attemptFrames[i] - attemptFrames[i - 1], 604);
        }
        ASSERT_TRUE(world.FramesUntil([&] { return world.Queue().PostedCount() == posted + 1; }, 10));
        EXPECT_EQ(world.Queue().PendingPostCount(), 0u);
        for (const auto& attempt : world.Server().Attempts())
            if (attempt.text.find("\"queued\"") != std::string::npos)
            {
                EXPECT_NE(attempt.text.find("\"oj\":\"x\""), std::string::npos);
            }
    }
}

// A well-formed report that the server refuses (400: its time is not of the server's form)
// is posted again after each pause; after five refusals in a row, counted across a restart,
// it is set aside with an error and the reports behind it go. A server in trouble (503) in
// between refuses nothing: its failures do not count.
TEST(PostScheduler, AReportTheServerKeepsRefusingIsSetAsideAfterFiveRefusals)
{
    LogOn log;
    SdkWorld world;
    const std::string refused = R"([{"pn":4,"ct":"yesterday","op":"queued","oj":"refused"}])";
    Leave(world, 3, 1, "2>" + refused + "\n3>" + Report("behind") + "\n");
    world.Sdk();
    const auto refusals = [&]
    {
        std::size_t n = 0;
        for (const auto& attempt : world.Server().Attempts())
            n += attempt.status == 400 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(world.FramesUntil([&] { return refusals() == 2; }, 1300));
    world.Server().FailNext(1, 503);
    ASSERT_TRUE(world.FramesUntil([&] { return world.Server().AttemptCount() == 3; }, 700));
    world.Restart(); // the count of refusals survives the run
    world.Sdk();
    ASSERT_TRUE(world.FramesUntil([&] { return refusals() == 4; }, 1900));
    EXPECT_TRUE(StoredMarks(world).empty()) << "nothing passes the head before it is set aside";
    EXPECT_EQ(engine::Prefs::GetInt(Key::PrefSetAsideCount, 0), 0);

    ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() == 1; }, 1300));
    EXPECT_EQ(refusals(), 5u);
    EXPECT_EQ(StoredMarks(world), (std::vector<std::string>{"behind"}));
    EXPECT_EQ(engine::Prefs::GetInt(Key::PrefSetAsideCount, 0), 1);
    EXPECT_TRUE(
        log.capture.Contains("PostScheduler: report 2 refused by the server 5 times in a row, set aside"));
    ASSERT_TRUE(world.FramesUntil([&] { return world.Queue().PendingPostCount() == 0; }, 600));
    EXPECT_EQ(world.Queue().PostedCount(), world.Queue().ScheduledCount());
    world.Restart();
    world.Sdk();
    world.Frames(1);
    for (const std::string& line : world.QueueLines())
        EXPECT_EQ(line.find("refused"), std::string::npos) << "not posted again in a later run";
}

TEST(PostScheduler, ANetworkFailureIsTriedAgainAfterThePause)
{
    LogOn log;
    SdkWorld world;
    world.SetConfigValue("server", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/stats");
    world.Restart();
    world.Sdk();
    std::vector<int> attemptFrames;
    for (int frame = 0; frame < 1300 && attemptFrames.size() < 3; ++frame)
    {
        log.capture.Clear();
        world.Frames(1);
        if (log.capture.Contains("GameSdkManagerBase.DoPostData start"))
            attemptFrames.push_back(frame);
    }
    ASSERT_EQ(attemptFrames.size(), 3u);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_GE(attemptFrames[i] - attemptFrames[i - 1], 600);
        EXPECT_LE(attemptFrames[i] - attemptFrames[i - 1], 604);
    }
    EXPECT_TRUE(log.capture.Contains("GameSdkManagerBase.DoPostData: error, ") || world.Queue().IsPosting());
    EXPECT_EQ(world.Queue().PendingPostCount(), 1u) << "the report stays at the head";
    EXPECT_EQ(world.Queue().PostedCount(), 0);
}
} // namespace

// ---- The queue alone, over a fake transport stepped by frames ----------------------------

namespace
{
/// A transport that keeps every post until the test answers it.
struct FakeTransport : GameSdk::PostTransport
{
    struct Post
    {
        std::string data;
        PostCallback callback;
    };
    std::string key = "k3lv4r0!";
    std::deque<Post> posts;
    std::vector<std::string> delivered;

    void PostData(std::string data, PostCallback callback) override
    {
        posts.push_back({std::move(data), std::move(callback)});
    }
    const std::string& DesKey() const override { return key; }

    /// Answers the oldest post: confirmed, or failed (refused by the server, or not).
    void Answer(bool confirmed, bool refused = false)
    {
        Post post = std::move(posts.front());
        posts.pop_front();
        if (confirmed)
            delivered.push_back(post.data);
        post.callback(confirmed ? std::optional<std::string>(post.data) : std::nullopt, refused);
    }
};

/// A data folder with stored settings and one queue over a fake transport; a frame is one
/// `DoSchedule` followed by a (bounded) wait for the file worker.
struct QueueRig
{
    testing_support::TempDir dir;
    FakeTransport transport;
    std::unique_ptr<PostScheduler> queue;

    QueueRig()
    {
        engine::AppPaths::SetPersistentDataPath(dir.Path());
        EXPECT_TRUE(engine::Prefs::Open(dir.Path()));
    }
    ~QueueRig()
    {
        queue.reset();
        engine::Prefs::Close();
    }
    PostScheduler& Start()
    {
        queue = std::make_unique<PostScheduler>(transport);
        EXPECT_TRUE(queue->WaitForFileWork(std::chrono::seconds(10)));
        return *queue;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            queue->DoSchedule();
            EXPECT_TRUE(queue->WaitForFileWork(std::chrono::seconds(10)));
        }
    }
    /// The app quits: the queue closes its file and goes; stored settings are committed.
    void Quit()
    {
        queue->CloseFileStream();
        queue.reset();
        EXPECT_TRUE(engine::Prefs::Save());
    }
    std::vector<std::string> Lines() const
    {
        std::ifstream in(dir.Path() / PostScheduler::DataFileName);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void WriteFile(const std::string& text) const
    {
        std::ofstream(dir.Path() / PostScheduler::DataFileName, std::ios::binary) << text;
    }
};
} // namespace

// Reports scheduled in the last frames before quitting (more than one frame's batch, and some
// before the file was even read) are written, all of them, when the queue closes its file.
TEST(PostSchedulerQuit, ReportsOfTheLastFramesAreWrittenAtClose)
{
    {
        QueueRig rig;
        PostScheduler& queue = rig.Start();
        rig.Frames(1);
        for (int i = 1; i <= 25; ++i)
            queue.SchedulePostData(Report("last-" + std::to_string(i)));
        rig.Quit();
        const auto lines = rig.Lines();
        ASSERT_EQ(lines.size(), 25u);
        EXPECT_EQ(lines.front(), "1>" + Report("last-1"));
        EXPECT_EQ(lines.back(), "25>" + Report("last-25"));
        EXPECT_EQ(engine::Prefs::GetInt(Key::PrefScheduledCount), 25);
    }
    {
        // Quitting before the first frame took the file over: the pending line stays first.
        QueueRig rig;
        engine::Prefs::SetInt(Key::PrefScheduledCount, 4);
        engine::Prefs::SetInt(Key::PrefPostedCount, 3);
        rig.WriteFile("4>" + Report("pending") + "\n");
        PostScheduler& queue = rig.Start();
        queue.SchedulePostData(Report("first-frame"));
        rig.Quit();
        EXPECT_EQ(rig.Lines(),
                  (std::vector<std::string>{"4>" + Report("pending"), "5>" + Report("first-frame")}));
    }
}

// The same through the game's path: a report of the SDK in the frame before the run ends
// reaches the next run and the server.
TEST(PostSchedulerQuit, AReportOfTheLastFrameIsPostedInTheNextRun)
{
    SdkWorld world;
    GameSdk::GameSdkManager& sdk = world.Sdk();
    ASSERT_TRUE(
        world.FramesUntil([&] { return world.Queue().PendingPostCount() == 0 && sdk.initFinished(); }));
    sdk.Protocol103(Protocol103Params().SetOpCode("queued").SetStatisticsObject("at-quit"));
    world.Restart();
    ASSERT_FALSE(world.QueueLines().empty());
    EXPECT_NE(world.QueueLines().back().find("at-quit"), std::string::npos) << "written when the run ended";
    world.Sdk();
    ASSERT_TRUE(world.FramesUntil([&] { return StoredMarks(world).size() == 1; }));
    EXPECT_EQ(StoredMarks(world), (std::vector<std::string>{"at-quit"}));
}

// Lines the game could never have written are dropped at take-over with an error, and the
// reports behind them are posted; whole lines the game wrote (plain and encrypted) stay.
TEST(PostSchedulerDamage, LinesTheGameCouldNotHaveWrittenAreDroppedWithAnError)
{
    struct DamageCase
    {
        const char* name;
        std::string data;
    };
    const std::string noise = Cipher::BytesToBase64String(Cipher::GetBytes("0123456789abcdef"));
    const DamageCase cases[] = {
        {"not JSON", "this is not a report]"},
        {"a JSON object", R"({"pn":4}])"},
        {"two arrays", R"([{"pn":4}]][)"
                       "]"},
        {"Base64 of other blocks", noise},
        {"longer than any report", "[\"" + std::string(PostScheduler::MaxLineBytes, 'x') + "\"]"},
        // JSON arrays, and encrypted ones, that are no report the game writes: the server
        // refused each of these for ever and nothing behind them was sent.
        {"an array of a number", "[1]"},
        {"an empty array", "[]"},
        {"an unknown protocol", R"([{"pn":7,"ct":"2026-01-02 03:04:05"}])"},
        {"a protocol as text", R"([{"pn":"4","ct":"2026-01-02 03:04:05"}])"},
        {"no report time", R"([{"pn":4}])"},
        {"two reports", "[" + Report("a").substr(1, Report("a").size() - 2) + "," +
                            Report("b").substr(1, Report("b").size() - 2) + "]"},
        {"encrypted array of a number", Cipher::BytesToBase64String(Cipher::EncryptDES("[1]", "k3lv4r0!"))},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogOn log;
        QueueRig rig;
        engine::Prefs::SetInt(Key::PrefScheduledCount, 4);
        engine::Prefs::SetInt(Key::PrefPostedCount, 1);
        rig.WriteFile("2>" + c.data + "\n3>" + Report("behind") + "\n4>" + EncryptedReport("encrypted") +
                      "\n");
        PostScheduler& queue = rig.Start();
        rig.Frames(1);
        EXPECT_EQ(rig.Lines(),
                  (std::vector<std::string>{"3>" + Report("behind"), "4>" + EncryptedReport("encrypted")}));
        EXPECT_TRUE(log.capture.Contains("PostScheduler.HandleDataLine: damaged line dropped"));
        EXPECT_EQ(log.capture.Count(engine::LogChannel::Error), 1);
        ASSERT_EQ(rig.transport.posts.size(), 1u) << "one post in flight";
        EXPECT_EQ(rig.transport.posts.front().data, Report("behind"));
        rig.transport.Answer(false);
        rig.Frames(1);
        rig.transport.Answer(true);
        rig.Frames(1);
        rig.transport.Answer(true);
        EXPECT_EQ(rig.transport.delivered,
                  (std::vector<std::string>{Report("behind"), EncryptedReport("encrypted")}));
        EXPECT_EQ(queue.PostedCount(), 4);
    }
}

// A report longer than the queue takes is refused when it is scheduled, so no line the game
// writes is ever dropped as damage.
TEST(PostSchedulerDamage, AReportLongerThanAnyLineIsNotQueued)
{
    SdkWorld world;
    GameSdk::GameSdkManager& sdk = world.Sdk();
    world.Frames(1);
    engine::LogCapture log;
    const std::size_t waiting = world.Queue().WaitingWriteCount();
    sdk.SchedulePostData(Json::array({std::string(PostScheduler::MaxLineBytes, 'x')}));
    EXPECT_EQ(world.Queue().WaitingWriteCount(), waiting);
    EXPECT_TRUE(log.Contains("longer than any the queue takes"));
    world.Frames(2);
    for (const std::string& line : world.QueueLines())
        EXPECT_LT(line.size(), PostScheduler::MaxLineBytes);
}

// The refusal count belongs to the head: other failures in between neither count nor reset
// it; the fifth refusal sets the report aside at once, the posted counter passes it (a restart
// right then does not post it again) and the next report is posted.
TEST(PostSchedulerRefusal, TheFifthRefusalSetsTheHeadAsideAndTheCounterPassesIt)
{
    QueueRig rig;
    PostScheduler& queue = rig.Start();
    queue.SchedulePostData(Report("refused"));
    queue.SchedulePostData(Report("next"));
    rig.Frames(2); // the take-over, then the new reports
    for (int refusal = 1; refusal <= PostScheduler::MaxRefusals; ++refusal)
    {
        SCOPED_TRACE(refusal);
        ASSERT_EQ(rig.transport.posts.size(), 1u);
        EXPECT_EQ(rig.transport.posts.front().data, Report("refused"));
        if (refusal == 3)
        {
            rig.transport.Answer(false); // a server in trouble: not counted
            rig.Frames(1);
        }
        rig.transport.Answer(false, true);
        EXPECT_EQ(queue.PostedCount(), refusal < PostScheduler::MaxRefusals ? 0 : 1);
        rig.Frames(1);
    }
    EXPECT_EQ(engine::Prefs::GetInt(Key::PrefSetAsideCount, 0), 1);
    EXPECT_EQ(engine::Prefs::GetInt(Key::PrefPostedCount, 0), 1);
    ASSERT_EQ(rig.transport.posts.size(), 1u);
    EXPECT_EQ(rig.transport.posts.front().data, Report("next"));
    rig.transport.Answer(true);
    EXPECT_EQ(queue.PostedCount(), 2);
}

// The game's protocols are "pn" 1 (19) to 6 (104): both ends are reports, 0 and 7 are not.
TEST(PostSchedulerDamage, TheFirstAndLastProtocolNumbersAreReports)
{
    QueueRig rig;
    engine::Prefs::SetInt(Key::PrefScheduledCount, 5);
    engine::Prefs::SetInt(Key::PrefPostedCount, 1);
    const auto line = [](int pn)
    { return "[{\"pn\":" + std::to_string(pn) + ",\"ct\":\"2026-01-02 03:04:05\"}]"; };
    rig.WriteFile("2>" + line(1) + "\n3>" + line(0) + "\n4>" + line(6) + "\n5>" + line(7) + "\n");
    rig.Start();
    rig.Frames(1);
    EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"2>" + line(1), "4>" + line(6)}));
}
