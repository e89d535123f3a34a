/** @file
 * `AsyncTaskScheduler`: the framework's one place where long-running work starts on the main
 * thread. It runs tasks (web requests, file downloads, loads, wrapped routines) with three
 * rules: tasks of one tag share a running limit with an optional idle time before the next
 * one starts; a task whose URL is already being worked on is chained to the working task and
 * told its result; listening tasks are updated once per frame. It also runs delayed actions
 * and routines with a completion callback.
 *
 * The scheduler is a component on the object "AsyncTaskScheduler", kept across scene loads,
 * made on first use. Once it has been destroyed (the app quits) every static operation does
 * nothing. Main thread only.
 *
 * Task records are pooled (256 spare) and carry a generation, so a task routine that ends
 * after its entry was cancelled (and the record reused) never removes another task's entry.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace net
{

class AsyncTask;

class AsyncTaskScheduler : public engine::Component
{
public:
    static constexpr const char* OBJECT_NAME = "AsyncTaskScheduler";
    static constexpr int TASK_STATE_PENDING = 0;
    static constexpr int TASK_STATE_STARTED = 1;
    static constexpr int TASK_STATE_DONE = 2;
    static constexpr std::size_t TASK_POOL_MAX_SIZE = 256;

    using Action = std::function<void()>;

    /// The scheduler's record per URL.
    struct TaskItem
    {
        std::shared_ptr<AsyncTask> task;
        std::string url;
        std::string taskTag;
        bool listenUpdate = false;
        int state = TASK_STATE_PENDING;
        /// Raised each time the record is filled; a routine holding an older value is stale.
        std::uint64_t generation = 0;
        RoutineId routine = 0;
    };

    AsyncTaskScheduler();
    ~AsyncTaskScheduler() override;

    /// The scheduler, made on first use; nullptr once the app is quitting.
    static AsyncTaskScheduler* InstanceIfAny();
    static void NotifyApplicationIsLaunching();
    static void NotifyApplicationIsQuitting();
    static bool IsApplicationQuitting() { return sApplicationIsQuitting; }
    /// A new app run in the same process (tests, the lab): the scheduler may be made again.
    static void ResetForNewRun();

    /// Starts `task`, or chains it behind the working task of its URL (`unique`: ignores it
    /// instead). An empty URL throws std::invalid_argument.
    static void AddTask(const std::shared_ptr<AsyncTask>& task, bool unique);
    /// Removes the URL's entry: every task of its chain gets `OnCancel`, then `OnClear`.
    static void CancelTask(const std::string& url);
    /// Runs `action` on the next frame.
    static void Post(Action action);
    /// Runs `action` after `delaySeconds` of game time (0: next frame; below 0: at once).
    static void PostDelayed(Action action, float delaySeconds);
    /// Runs `routine` on the scheduler, then `action` (if any) when it has ended.
    static void StartCoroutineStatic(engine::Routine routine, Action action = {});

    // Inspection, for tests and debug views.
    bool HasTask(const std::string& url) const { return mTaskDic.contains(url); }
    int TaskState(const std::string& url) const;
    int RunningCountWithTag(const std::string& tag) const;
    std::size_t PoolSize() const { return mTaskPool.size(); }

protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    void AddTaskInternal(const std::shared_ptr<AsyncTask>& task, bool unique);
    void StartItem(const std::shared_ptr<TaskItem>& item);
    engine::Routine TaskCoroutine(std::shared_ptr<TaskItem> item, std::uint64_t generation);
    /// Removes the entry, tells its chain, and starts the tag's next task after the idle time.
    void RemoveTaskItem(const std::shared_ptr<TaskItem>& item, bool callFromCancel);
    engine::Routine IStartNextTaskAfter(std::string tag, float idleTime);
    void StartNextTask(const std::string& tag);

    static inline engine::Handle<AsyncTaskScheduler> sInstance;
    static inline bool sApplicationIsQuitting = false;

    std::map<std::string, std::shared_ptr<TaskItem>> mTaskDic;
    std::map<std::string, std::vector<std::shared_ptr<TaskItem>>> mAllTaskWithTag;
    std::map<std::string, int> mTaskRunningCountWithTag;
    std::vector<std::shared_ptr<TaskItem>> mTasksListenUpdate;
    std::vector<std::shared_ptr<TaskItem>> mTaskPool;
    std::uint64_t mNextGeneration = 1;
};

} // namespace net
