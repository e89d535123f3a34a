/** @file
 * The task scheduler against a loopback server: per-tag limits and idle gaps, one request for
 * chained downloads of a URL, progress at most once per percent, cancel, unique tasks, delayed
 * actions, and nothing at all once the scheduler is gone.
 */
#include "engine/core/scene_object.h"
#include "foundation/event_dispatcher.h"
#include "net/async_task_scheduler.h"
#include "net/coroutine_task.h"
#include "net/file_download_task.h"
#include "net/text_downloader.h"
#include "tests/net/net_test_world.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace foundation;
using namespace net;

namespace
{
using net_test::LoopbackServer;
using net_test::NetWorld;

/// A routine that runs until its flag is set.
engine::Routine IWaitFor(std::shared_ptr<bool> started, std::shared_ptr<bool> finish)
{
    *started = true;
    // The condition holds its own share of the flag, so it stays valid while the routine is
    // suspended, even if the `Gate` that made it is gone.
    auto until = engine::WaitUntil([finish] { return *finish; });
    co_await until;
}

// Lets a test hold a task open. Creating the routine does not run it, so `started` turns true only
// once the scheduler really begins the work; setting `finish` lets it end, and `endings` counts
// the result callbacks.
struct Gate
{
    std::shared_ptr<bool> started = std::make_shared<bool>(false);
    std::shared_ptr<bool> finish = std::make_shared<bool>(false);
    int endings = 0;

    std::shared_ptr<CoroutineTask> Task(const std::string& url, const std::string& tag, int limit, float idle)
    {
        auto task =
            std::make_shared<CoroutineTask>(url, IWaitFor(started, finish), [this](bool) { ++endings; });
        task->SetTaskTag(tag);
        task->SetTaskCountLimit(limit);
        task->SetTaskIdleTime(idle);
        return task;
    }
};

TEST(AsyncTaskSchedulerTest, TagLimitHoldsTheThirdTaskUntilASlotFreesAndTheIdleTimeHasPassed)
{
    struct IdleCase
    {
        float idle;
        int framesBeforeStart; ///< frames after the first task ends before the third starts
    };
    // With no idle time the third task starts one frame after the slot is freed, and 0.5 s means
    // about 30 frames. A negative idle time starts it in the very frame that freed the slot, hence
    // 0.
    for (const IdleCase& c : {IdleCase{0.0f, 1}, {0.5f, 30}, {-1.0f, 0}})
    {
        SCOPED_TRACE(c.idle);
        NetWorld world;
        Gate a, b, third;
        // All three share the tag and its limit of 2, so a and b take the slots and the third has
        // to wait.
        a.Task("task://a", "T", 2, c.idle)->StartCoroutine();
        b.Task("task://b", "T", 2, c.idle)->StartCoroutine();
        third.Task("task://c", "T", 2, c.idle)->StartCoroutine();
        EXPECT_TRUE(*a.started);
        EXPECT_TRUE(*b.started);
        EXPECT_FALSE(*third.started);
        EXPECT_EQ(AsyncTaskScheduler::InstanceIfAny()->TaskState("task://c"),
                  AsyncTaskScheduler::TASK_STATE_PENDING);

        *a.finish = true;
        world.Frame(); // a's routine ends here and frees its slot
        EXPECT_EQ(a.endings, 1);
        // Counting starts after the frame in which a ended, so a task started within that frame
        // gives 0.
        int frames = 0;
        // The cap of 100 frames turns a task that never starts into a failed comparison instead of
        // an endless loop.
        while (!*third.started && frames < 100)
        {
            world.Frame();
            ++frames;
        }
        // Within a frame of the idle time (0.5 s = 30 frames of 1/60 s).
        EXPECT_NEAR(frames, c.framesBeforeStart, c.idle > 0.0f ? 1 : 0);
        // The tasks running now are b, which was never told to finish, and the third one in a's
        // place.
        EXPECT_EQ(AsyncTaskScheduler::InstanceIfAny()->RunningCountWithTag("T"), 2);
    }
}

TEST(AsyncTaskSchedulerTest, ChainedTasksHearTheWorkingTaskNewestFirstAndUniqueOnesAreIgnored)
{
    NetWorld world;
    std::vector<std::string> heard;
    auto routine = std::make_shared<bool>(false);
    // One flag shared by the routines, so a joined task that wrongly did its own work would end at
    // the same moment and be heard twice.
    auto finish = std::make_shared<bool>(false);
    auto first =
        std::make_shared<CoroutineTask>("task://same", IWaitFor(routine, finish),
                                        [&](bool dup) { heard.push_back(dup ? "first dup" : "first"); });
    first->StartCoroutine();
    for (const char* name : {"second", "third"})
    {
        // Copied into the callback, which runs long after this pass of the loop has ended.
        std::string n = name;
        auto started = std::make_shared<bool>(false);
        auto joined = std::make_shared<CoroutineTask>("task://same", IWaitFor(started, finish),
                                                      [&heard, n](bool dup)
                                                      { heard.push_back(n + (dup ? " dup" : "")); });
        joined->StartCoroutine();
        EXPECT_FALSE(*started); // a joined task does no work of its own
    }
    auto ignored = std::make_shared<CoroutineTask>("task://same", IWaitFor(routine, finish),
                                                   [&](bool) { heard.push_back("unique"); });
    // With the unique flag set, a task whose URL is already known is dropped without an error, and
    // its callback must never be heard.
    AsyncTaskScheduler::AddTask(ignored, true);

    // A task that already heads a chain cannot join another chain.
    auto head = std::make_shared<CoroutineTask>("task://same", IWaitFor(routine, finish), nullptr);
    // Gives the task a follower of its own before it is added. Joining it to the existing chain
    // would mean merging two chains, which is refused as a logic error.
    head->SetDuplicatedTask(std::make_shared<CoroutineTask>("task://same", engine::Routine{}, nullptr));
    EXPECT_THROW(AsyncTaskScheduler::AddTask(head, false), std::logic_error);
    // The URL is the key by which tasks are found, so an empty one is refused.
    EXPECT_THROW(AsyncTaskScheduler::AddTask(
                     std::make_shared<CoroutineTask>("", IWaitFor(routine, finish), nullptr), false),
                 std::invalid_argument);

    *finish = true;
    world.Frames(2);
    // The task that did the work hears first and is not marked as a duplicate. Those that joined
    // follow from the latest to the earliest, so "third" comes before "second".
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third dup", "second dup"}));
    EXPECT_FALSE(AsyncTaskScheduler::InstanceIfAny()->HasTask("task://same"));
}

TEST(AsyncTaskSchedulerTest, TwoDownloadsOfOneUrlMakeOneRequestAndBothHearTheResult)
{
    LoopbackServer server;
    server.Serve("/file.bin", std::string(5000, 'x'));
    server.Get("/broken.bin", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    NetWorld world;
    const std::string url = server.BaseUrl() + "/file.bin";
    const auto save = world.DataDir() / "dl" / "file.bin";

    std::vector<std::pair<std::string, bool>> saved;
    auto record = [&](const std::string& error, bool dup) { saved.emplace_back(error, dup); };
    // Both downloads start before any frame is stepped, so the second finds the first still at
    // work and joins it.
    std::make_shared<FileDownloadTask>(url, save.string(), nullptr, record)->StartDownload(true);
    std::make_shared<FileDownloadTask>(url, save.string(), nullptr, record)->StartDownload(true);
    EXPECT_TRUE(FileDownloadTask::IsUrlDowndloading(url));
    ASSERT_TRUE(world.FramesUntil([&] { return saved.size() == 2; }));
    // An empty error text means success, and the flag tells the joined download from the one that
    // made the request.
    EXPECT_EQ(saved[0], std::make_pair(std::string(), false));
    EXPECT_EQ(saved[1], std::make_pair(std::string(), true));
    EXPECT_EQ(server.Hits("/file.bin"), 1);
    EXPECT_EQ(net_test::ReadFile(save), std::string(5000, 'x'));
    // The file carrying the in-progress postfix must not be left behind once the download is
    // complete.
    EXPECT_FALSE(std::filesystem::exists(save.string() + FileDownloadTask::DownloadingPostfix));
    EXPECT_FALSE(FileDownloadTask::IsUrlDowndloading(url));

    // A saved file is not fetched again without overwrite.
    saved.clear();
    std::make_shared<FileDownloadTask>(url, save.string(), nullptr, record)->StartDownload(false);
    // No frame was stepped, so the answer came from within `StartDownload`. It is marked as a
    // duplicate, since nothing was fetched for it.
    EXPECT_EQ(saved, (std::vector<std::pair<std::string, bool>>{{"", true}}));
    EXPECT_EQ(server.Hits("/file.bin"), 1);

    // A failed download reports its error and leaves the saved file as it was.
    saved.clear();
    // Aims at the path that already holds a good file, to show that the error answer does not
    // overwrite it.
    std::make_shared<FileDownloadTask>(server.BaseUrl() + "/broken.bin", save.string(), nullptr, record)
        ->StartDownload(true);
    ASSERT_TRUE(world.FramesUntil([&] { return saved.size() == 1; }));
    EXPECT_NE(saved[0].first.find("[FileDownloadTask]File does not exist."), std::string::npos);
    EXPECT_EQ(net_test::ReadFile(save), std::string(5000, 'x'));

    EXPECT_THROW(FileDownloadTask("", "x", nullptr, nullptr), std::invalid_argument);
    EXPECT_THROW(FileDownloadTask(url, "", nullptr, nullptr), std::invalid_argument);
    EXPECT_EQ(FileDownloadTask::GetCacheFilePath(""), "");
    // The cache name is the MD5 digest of the URL, here that of "abc", so the characters of a URL
    // never end up in a file name.
    EXPECT_EQ(std::filesystem::path(FileDownloadTask::GetCacheFilePath("abc")).filename(),
              "900150983cd24fb0d6963f7d28e17f72");
}

TEST(AsyncTaskSchedulerTest, ProgressIsReportedAtMostOncePerWholePercent)
{
    LoopbackServer server;
    // 4 << 20 is 4194304 bytes, which the provider below sends as 128 chunks of 32768.
    constexpr std::size_t SIZE = 4 << 20;
    server.Get("/big.bin",
               [](const httplib::Request&, httplib::Response& res)
               {
                   res.set_content_provider(
                       SIZE, "application/octet-stream",
                       [](std::size_t offset, std::size_t length, httplib::DataSink& sink)
                       {
                           // Limited to the remaining length, so that the body never exceeds the
                           // announced size.
                           const std::string chunk(std::min<std::size_t>(length, 32768), 'p');
                           sink.write(chunk.data(), chunk.size());
                           (void)offset;
                           // Spreads the body over at least 128 ms. Sent in one go it could arrive
                           // within a single frame, and no value between 0 and 1 would be seen.
                           std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           return true;
                       });
               });
    NetWorld world;
    std::vector<float> progress;
    bool done = false;
    std::make_shared<FileDownloadTask>(
        server.BaseUrl() + "/big.bin", (world.DataDir() / "big.bin").string(),
        [&](float p) { progress.push_back(p); }, [&](const std::string&, bool) { done = true; })
        ->StartDownload(true);
    ASSERT_TRUE(world.FramesUntil([&] { return done; }));
    ASSERT_FALSE(progress.empty());
    // Compares whole percents, so 0.314 followed by 0.318 would fail, as both are 31.
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(std::floor(progress[i] * 100), std::floor(progress[i - 1] * 100));
    // The whole percents from 0 to 100 are 101 values, and none may be repeated.
    EXPECT_LE(progress.size(), 101u);
    // A download reports how much of the body has arrived (over 128 ms, frames apart), not
    // the upload's progress, which jumps to 1 at the end.
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](float p) { return p > 0.0f && p < 1.0f; }));
    EXPECT_EQ(progress.back(), 1.0f);
}

TEST(AsyncTaskSchedulerTest, CancelTellsTheChainAndCallsNoResult)
{
    LoopbackServer server;
    server.Get("/slow.bin",
               [&server](const httplib::Request&, httplib::Response& res)
               {
                   // Keeps the answer back until the test releases it, so the cancel is sure to
                   // come before any result.
                   server.HoldUntilReleased();
                   res.set_content("late", "text/plain");
               });
    NetWorld world;
    const std::string url = server.BaseUrl() + "/slow.bin";
    const auto save = world.DataDir() / "slow.bin";
    int results = 0;
    std::make_shared<FileDownloadTask>(url, save.string(), nullptr,
                                       [&](const std::string&, bool) { ++results; })
        ->StartDownload(true);
    // Joins the first download, so the cancel has a chain of two to deal with.
    std::make_shared<FileDownloadTask>(url, save.string(), nullptr,
                                       [&](const std::string&, bool) { ++results; })
        ->StartDownload(true);
    // Lets the request reach the server first, so that a transfer under way is cancelled and not
    // one still waiting to begin.
    world.FramesUntil([&] { return server.Hits("/slow.bin") == 1; }, 200);
    AsyncTaskScheduler::CancelTask(url);
    EXPECT_FALSE(AsyncTaskScheduler::InstanceIfAny()->HasTask(url));
    EXPECT_FALSE(FileDownloadTask::IsUrlDowndloading(url));

    // The record goes back to the pool and serves the next task; the cancelled routine
    // never comes back to remove it.
    Gate next;
    next.Task("task://after-cancel", "", 0, 0)->StartCoroutine();
    // Only now may the server answer. The frames after it give the late body a chance to cause a
    // callback or a file, and neither may appear.
    server.Release();
    world.Frames(10);
    EXPECT_EQ(results, 0);
    EXPECT_FALSE(std::filesystem::exists(save));
    // The new task is still held open by its gate. Had the cancelled routine cleaned up after
    // itself, it could have removed this task's record.
    EXPECT_TRUE(AsyncTaskScheduler::InstanceIfAny()->HasTask("task://after-cancel"));
    *next.finish = true;
    world.Frames(2);
    EXPECT_EQ(next.endings, 1);
}

TEST(AsyncTaskSchedulerTest, DelayedActionsAndTheEndOfTheScheduler)
{
    NetWorld world;
    std::vector<std::string> ran;
    // A negative delay runs the action inside the call itself, before any frame.
    AsyncTaskScheduler::PostDelayed([&] { ran.push_back("at once"); }, -1.0f);
    EXPECT_EQ(ran, std::vector<std::string>{"at once"});
    AsyncTaskScheduler::Post([&] { ran.push_back("next frame"); });
    AsyncTaskScheduler::PostDelayed([&] { ran.push_back("half a second"); }, 0.5f);
    // An empty action is accepted and must do nothing, now or in the next frame.
    AsyncTaskScheduler::PostDelayed(nullptr, 0.0f);
    EXPECT_EQ(ran.size(), 1u);
    world.Frame();
    EXPECT_EQ(ran.back(), "next frame");
    // With the frame above this makes 32 frames, about 0.53 s, just past the half second asked
    // for.
    world.Frames(31);
    EXPECT_EQ(ran.back(), "half a second");

    // The event dispatcher's delayed triggers go through the scheduler.
    int heard = 0;
    EventDispatcher<>::Add("later", nullptr, [&] { ++heard; });
    EventDispatcher<>::TriggerDelayed("later", 0.0f);
    world.Frame();
    EXPECT_EQ(heard, 1);

    auto* go = engine::SceneObject::FindByPath(AsyncTaskScheduler::OBJECT_NAME);
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->IsKeptAcrossLoads());
    engine::Destroy(go);
    // Destroying the object takes effect with the frame, so one is stepped before the instance is
    // expected to be gone.
    world.Frame();
    EXPECT_EQ(AsyncTaskScheduler::InstanceIfAny(), nullptr);
    Gate gate;
    // From here each way into the scheduler is tried once more: a task, a posted action, a static
    // routine and a delayed event. They must return quietly, without throwing, and their work must
    // not run.
    gate.Task("task://late", "", 0, 0)->StartCoroutine();
    AsyncTaskScheduler::Post([&] { ran.push_back("after the end"); });
    bool routineRan = false;
    AsyncTaskScheduler::StartCoroutineStatic(IWaitFor(gate.started, gate.finish), [&] { routineRan = true; });
    EventDispatcher<>::TriggerDelayed("later", 0.0f);
    world.Frames(2);
    EXPECT_FALSE(*gate.started);
    EXPECT_FALSE(routineRan);
    EXPECT_EQ(heard, 1);
    // The last entry is still the one from before the end, so the posted action was dropped and
    // not merely delayed.
    EXPECT_EQ(ran.back(), "half a second");
}

TEST(AsyncTaskSchedulerTest, TextDownloaderGivesTheBodyOrNothing)
{
    LoopbackServer server;
    server.Serve("/hello.txt", "hello", "text/plain");
    server.Get("/missing.txt",
               [](const httplib::Request&, httplib::Response& res)
               {
                   res.status = 404;
                   // The error answer has a body on purpose: it must not be handed over as if it
                   // were the text asked for.
                   res.set_content("not here", "text/plain");
               });
    NetWorld world;
    // The optional keeps a failed download, which gives no value, apart from a text that is merely
    // empty.
    std::vector<std::optional<std::string>> texts;
    TextDownloader::DownloadText(server.BaseUrl() + "/hello.txt", [&](auto t) { texts.push_back(t); });
    TextDownloader::DownloadText(server.BaseUrl() + "/missing.txt", [&](auto t) { texts.push_back(t); });
    ASSERT_TRUE(world.FramesUntil([&] { return texts.size() == 2; }));
    // Both downloads are under way at once and may end in either order, so the results are counted
    // instead of being compared by position.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::optional<std::string>("hello")), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::nullopt), 1);
}
} // namespace
