/** @file
 * `CoroutineTask`: a routine run as a task, so that routines for one URL ("LoadBundleAsync://
 * name") are run once and every joined task's action hears the end.
 */
#pragma once

#include "net/async_task.h"

#include <functional>

namespace net
{

class CoroutineTask : public AsyncTaskAdapter
{
public:
    /// Called when the routine has ended: false for the task that ran it, true for joined ones.
    using Action = std::function<void(bool isDuplicatedTask)>;

    CoroutineTask(std::string url, engine::Routine routine, Action action);

    /// Adds the task (not unique) when it has a routine.
    void StartCoroutine();

    engine::Routine DoTask() override;

private:
    engine::Routine mRoutine;
    Action mAction;
};

} // namespace net
