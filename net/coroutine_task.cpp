/*
 * Runs a wrapped routine to its end as one task, then tells its own action and those of the tasks
 * joined to it.
 */
#include "net/coroutine_task.h"

#include "net/async_task_scheduler.h"

namespace net
{

CoroutineTask::CoroutineTask(std::string url, engine::Routine routine, Action action)
    : AsyncTaskAdapter(std::move(url)), mRoutine(std::move(routine)), mAction(std::move(action))
{
}

void CoroutineTask::StartCoroutine()
{
    if (mRoutine.IsValid())
        StartTask(false);
}

engine::Routine CoroutineTask::DoTask()
{
    // Keep this task alive for the whole routine, whoever drops it meanwhile.
    auto self = shared_from_this();
    engine::Routine routine = std::move(mRoutine);
    co_await routine;
    if (mAction)
        mAction(false);
    // Follows the chain of joined tasks link by link; the first one that is not a CoroutineTask
    // ends the walk.
    for (auto t = duplicatedTask(); t; t = t->duplicatedTask())
    {
        auto* joined = dynamic_cast<CoroutineTask*>(t.get());
        if (!joined)
            break;
        if (joined->mAction)
            joined->mAction(true);
    }
}

} // namespace net
