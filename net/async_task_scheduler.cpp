/*
 * Runs each task as a coroutine on the scheduler component and keeps one record per URL from
 * AddTaskInternal until RemoveTaskItem. A new record starts at once unless its tag's running count
 * has reached the task's limit; it then waits as pending, and the removal of a started task of
 * that tag brings on the next through StartNextTask. The normal end in TaskCoroutine and
 * CancelTask meet in RemoveTaskItem, which finishes the bookkeeping before it calls the tasks of
 * the chain. Adding, cancelling and posting go through InstanceIfAny, which makes the component
 * when needed.
 */
#include "net/async_task_scheduler.h"

#include "engine/core/scene_object.h"
#include "foundation/delayed_post.h"
#include "net/async_task.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

using namespace foundation;

namespace net
{

namespace
{
// Both parameters are taken by value, so the coroutine's frame owns them while it is suspended.
engine::Routine IWithCallback(engine::Routine routine, AsyncTaskScheduler::Action action)
{
    co_await routine;
    if (action)
        action();
}
} // namespace

std::string AsyncTask::Describe() const
{
    return std::string(typeid(*this).name()) + "(" + url() + ")";
}

// The task must already be owned by a std::shared_ptr; otherwise shared_from_this throws
// std::bad_weak_ptr.
void AsyncTaskAdapter::StartTask(bool unique)
{
    AsyncTaskScheduler::AddTask(shared_from_this(), unique);
}

AsyncTaskScheduler::AsyncTaskScheduler() = default;

AsyncTaskScheduler::~AsyncTaskScheduler()
{
    // Records outlive the scheduler in routines being torn down; drop their tasks now.
    for (auto& [url, item] : mTaskDic)
        item->task.reset();
}

AsyncTaskScheduler* AsyncTaskScheduler::InstanceIfAny()
{
    if (sApplicationIsQuitting)
        return nullptr;
    NotifyApplicationIsLaunching();
    return sInstance.Get();
}

void AsyncTaskScheduler::NotifyApplicationIsLaunching()
{
    if (sApplicationIsQuitting || sInstance)
        return;
    engine::SceneObject* go = engine::SceneObject::FindByPath(OBJECT_NAME);
    if (!go)
        go = &engine::SceneObject::Create(OBJECT_NAME);
    auto* scheduler = go->GetComponent<AsyncTaskScheduler>();
    if (!scheduler)
        scheduler = &go->AddComponent<AsyncTaskScheduler>();
    sInstance = scheduler;
}

void AsyncTaskScheduler::NotifyApplicationIsQuitting()
{
    // While this is true, InstanceIfAny returns nullptr instead of making a new scheduler;
    // ResetForNewRun clears it.
    sApplicationIsQuitting = true;
    sInstance.Reset();
    // Delayed work of the foundation pieces goes nowhere from now on, like every post here.
    DelayedPost::SetPoster([](DelayedPost::Action, float) {});
}

void AsyncTaskScheduler::ResetForNewRun()
{
    sApplicationIsQuitting = false;
    sInstance.Reset();
    DelayedPost::SetPoster({});
}

void AsyncTaskScheduler::Awake()
{
    sInstance = this;
    engine::KeepAcrossLoads(GetObject().Root());
    DelayedPost::SetPoster([](DelayedPost::Action action, float delay)
                           { PostDelayed(std::move(action), delay); });
}

void AsyncTaskScheduler::OnDestroy()
{
    // A spare scheduler that is destroyed while another one is the instance must not end the run
    // for that one.
    if (sInstance.Get() == this || !sInstance)
        NotifyApplicationIsQuitting();
}

void AsyncTaskScheduler::AddTask(const std::shared_ptr<AsyncTask>& task, bool unique)
{
    if (auto* scheduler = InstanceIfAny(); scheduler && task)
        scheduler->AddTaskInternal(task, unique);
}

void AsyncTaskScheduler::CancelTask(const std::string& url)
{
    auto* scheduler = InstanceIfAny();
    if (!scheduler)
        return;
    auto it = scheduler->mTaskDic.find(url);
    if (it == scheduler->mTaskDic.end())
        return;
    // The copy keeps the record alive: RemoveTaskItem takes a reference and erases the map entry
    // that held it.
    std::shared_ptr<TaskItem> item = it->second;
    // The working task's routine must not go on to remove the entry a second time.
    if (item->routine != 0)
        scheduler->StopRoutine(item->routine);
    scheduler->RemoveTaskItem(item, true);
}

void AsyncTaskScheduler::Post(Action action)
{
    PostDelayed(std::move(action), 0.0f);
}

void AsyncTaskScheduler::PostDelayed(Action action, float delaySeconds)
{
    auto* scheduler = InstanceIfAny();
    if (!scheduler || !action)
        return;
    scheduler->StartRoutine(engine::RunAfter(std::move(action), delaySeconds));
}

void AsyncTaskScheduler::StartCoroutineStatic(engine::Routine routine, Action action)
{
    auto* scheduler = InstanceIfAny();
    // An invalid routine is dropped together with its action, which is then not called.
    if (!scheduler || !routine.IsValid())
        return;
    scheduler->StartRoutine(IWithCallback(std::move(routine), std::move(action)));
}

int AsyncTaskScheduler::TaskState(const std::string& url) const
{
    auto it = mTaskDic.find(url);
    return it == mTaskDic.end() ? -1 : it->second->state;
}

int AsyncTaskScheduler::RunningCountWithTag(const std::string& tag) const
{
    auto it = mTaskRunningCountWithTag.find(tag);
    return it == mTaskRunningCountWithTag.end() ? 0 : it->second;
}

void AsyncTaskScheduler::AddTaskInternal(const std::shared_ptr<AsyncTask>& task, bool unique)
{
    const std::string url = task->url();
    if (url.empty())
        throw std::invalid_argument("url is empty in " + task->Describe() + " tag=" + task->taskTag() +
                                    " name=" + task->taskName());
    const std::string tag = task->taskTag();

    // A pending record counts as well, so a task may be chained behind one that has not started
    // yet.
    if (auto it = mTaskDic.find(url); it != mTaskDic.end())
    {
        if (unique)
            return;
        AsyncTask& working = *it->second->task;
        // The new task goes directly behind the working one: with W -> A in place, adding B links
        // B -> A and then W -> B, so the chain reads W, B, A.
        if (working.duplicatedTask())
        {
            // The link set below would cut off a follower this task already has.
            if (task->duplicatedTask())
                throw std::logic_error("This is not a new task.");
            task->SetDuplicatedTask(working.duplicatedTask());
        }
        working.SetDuplicatedTask(task);
        return;
    }

    std::shared_ptr<TaskItem> item;
    if (!mTaskPool.empty())
    {
        item = std::move(mTaskPool.back());
        mTaskPool.pop_back();
    }
    else
    {
        item = std::make_shared<TaskItem>();
    }
    item->task = task;
    item->url = url;
    item->taskTag = tag;
    // The flag is copied once here; a later SetListenUpdate on the task does not change the
    // record.
    item->listenUpdate = task->listenUpdate();
    item->state = TASK_STATE_PENDING;
    item->generation = mNextGeneration++;
    item->routine = 0;
    mTaskDic[url] = item;

    if (!tag.empty())
    {
        mAllTaskWithTag[tag].push_back(item);
        // Tasks without a limit are counted too. The limit compared is the new task's own: with a
        // limit of 2 and 2 running, the record stays pending in both maps and the count stays 2.
        int& running = mTaskRunningCountWithTag[tag];
        if (task->taskCountLimit() > 0 && running >= task->taskCountLimit())
            return;
        ++running;
    }
    StartItem(item);
}

void AsyncTaskScheduler::StartItem(const std::shared_ptr<TaskItem>& item)
{
    if (item->listenUpdate)
        mTasksListenUpdate.push_back(item);
    item->state = TASK_STATE_STARTED;
    const std::uint64_t generation = item->generation;
    const RoutineId id = StartRoutine(TaskCoroutine(item, generation));
    // A routine that finished at once has already removed its entry (and the record may
    // serve another task by now).
    if (item->generation == generation && item->state == TASK_STATE_STARTED)
        item->routine = id;
}

engine::Routine AsyncTaskScheduler::TaskCoroutine(std::shared_ptr<TaskItem> item, std::uint64_t generation)
{
    // This reference keeps the task alive through DoTask even if a cancel moves it out of the
    // record, and it is what the record is compared with afterwards.
    std::shared_ptr<AsyncTask> task = item->task;
    co_await task->DoTask();
    if (item->generation != generation || item->task != task)
        co_return; // cancelled meanwhile
    item->state = TASK_STATE_DONE;
    item->routine = 0;
    RemoveTaskItem(item, false);
}

void AsyncTaskScheduler::RemoveTaskItem(const std::shared_ptr<TaskItem>& item, bool callFromCancel)
{
    if (auto it = mTaskDic.find(item->url); it != mTaskDic.end() && it->second == item)
        mTaskDic.erase(it);
    if (item->listenUpdate)
        std::erase(mTasksListenUpdate, item);

    bool slotFreed = false;
    const std::string tag = item->taskTag;
    if (!tag.empty())
    {
        if (auto list = mAllTaskWithTag.find(tag); list != mAllTaskWithTag.end())
        {
            std::erase(list->second, item);
            // A pending record never raised the running count, so cancelling it frees no slot and
            // starts no successor.
            if (item->state > TASK_STATE_PENDING)
            {
                --mTaskRunningCountWithTag[tag];
                slotFreed = true;
            }
        }
    }

    // The task and its idle time are taken out before the record goes to the pool, because a
    // callback below may add a task that refills this very record.
    std::shared_ptr<AsyncTask> working = std::move(item->task);
    const float idleTime = working ? working->taskIdleTime() : 0.0f;
    ++item->generation; // whatever still holds the old generation is stale now
    item->routine = 0;
    item->state = TASK_STATE_PENDING;
    if (mTaskPool.size() < TASK_POOL_MAX_SIZE)
        mTaskPool.push_back(item);

    bool duplicated = false;
    for (std::shared_ptr<AsyncTask> t = working; t;)
    {
        // The next link is read before the callbacks, which may change it.
        std::shared_ptr<AsyncTask> next = t->duplicatedTask();
        if (callFromCancel)
            t->OnCancel(duplicated);
        t->OnClear(duplicated);
        t = std::move(next);
        duplicated = true;
    }

    if (!slotFreed)
        return;
    // The slot is already given back here, after the callbacks have run; the idle time only delays
    // the call that looks for a successor.
    if (idleTime < 0.0f)
        StartNextTask(tag);
    else
        StartRoutine(IStartNextTaskAfter(tag, idleTime));
}

engine::Routine AsyncTaskScheduler::IStartNextTaskAfter(std::string tag, float idleTime)
{
    if (idleTime == 0.0f)
        co_await engine::NextFrame();
    else
        co_await engine::WaitSeconds(idleTime);
    StartNextTask(tag);
}

void AsyncTaskScheduler::StartNextTask(const std::string& tag)
{
    auto list = mAllTaskWithTag.find(tag);
    if (list == mAllTaskWithTag.end())
        return;
    // Records are appended when added and erased in place, so the first pending one is the oldest.
    // One call starts at most one task.
    for (const auto& candidate : list->second)
    {
        if (candidate->state != TASK_STATE_PENDING)
            continue;
        const std::shared_ptr<TaskItem> item = candidate; // the list may change inside StartItem
        ++mTaskRunningCountWithTag[tag];
        StartItem(item);
        return;
    }
}

void AsyncTaskScheduler::Update(float /*dt*/)
{
    const auto listening = mTasksListenUpdate; // a task may end or cancel inside its update
    for (const auto& item : listening)
    {
        // RemoveTaskItem sets a record back to pending, so a task that an earlier callback of this
        // loop cancelled is skipped here.
        if (item->state != TASK_STATE_STARTED)
            continue;
        bool duplicated = false;
        for (std::shared_ptr<AsyncTask> t = item->task; t; t = t->duplicatedTask())
        {
            t->OnTaskUpdate(duplicated);
            duplicated = true;
        }
    }
}

} // namespace net
