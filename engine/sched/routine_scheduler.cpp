/*
 * Drives coroutines from start to destruction. Start runs a routine to its first wait and keeps
 * its task in _tasks; Tick later resumes the tasks that IsDue lets through. Stopping only marks a
 * task, and Purge frees the marked ones. _ticking counts the scheduler calls in progress, so that
 * a routine can start or stop others, or itself, while the list is being walked: the stop calls
 * purge only when it is zero.
 */
#include "engine/sched/routine_scheduler.h"

#include "engine/sched/time.h"

#include <algorithm>

namespace engine
{

RoutineScheduler::~RoutineScheduler()
{
    StopAll();
}

RoutineScheduler& RoutineScheduler::Main()
{
    static RoutineScheduler scheduler;
    return scheduler;
}

RoutineScheduler::RoutineId RoutineScheduler::Start(std::uint64_t owner, Routine routine)
{
    if (!routine.IsValid() || routine.IsDone())
        return 0;
    auto task = std::make_unique<RoutineTask>();
    task->id = _nextId++;
    task->owner = owner;
    task->root = std::move(routine);
    task->root.GetHandle().promise().task = task.get();
    task->leaf = task->root.GetHandle();
    // The task's heap address stays put when _tasks grows, so this reference and the promise's
    // task pointer survive routines started inside Resume.
    RoutineTask& ref = *task;
    _tasks.push_back(std::move(task));

    Resume(ref);
    // Id, exception and result are read before Purge, which may destroy the frame and the promise
    // that holds them.
    const RoutineId id = ref.id;
    std::exception_ptr error = ref.root.IsDone() ? ref.root.GetHandle().promise().exception : nullptr;
    const bool finished = ref.root.IsDone();
    if (finished)
        ref.stopped = true;
    if (_ticking == 0)
        Purge();
    if (error)
        std::rethrow_exception(error);
    return finished ? 0 : id;
}

void RoutineScheduler::Stop(RoutineId id)
{
    for (auto& task : _tasks)
        if (task->id == id)
            task->stopped = true;
    if (_ticking == 0)
        Purge();
}

void RoutineScheduler::StopOwner(std::uint64_t owner)
{
    for (auto& task : _tasks)
        if (task->owner == owner)
            task->stopped = true;
    if (_ticking == 0)
        Purge();
}

void RoutineScheduler::StopAll()
{
    for (auto& task : _tasks)
        task->stopped = true;
    if (_ticking == 0)
        Purge();
}

bool RoutineScheduler::IsRunning(RoutineId id) const
{
    return std::any_of(_tasks.begin(), _tasks.end(),
                       [id](const auto& t) { return t->id == id && !t->stopped; });
}

int RoutineScheduler::CountOwner(std::uint64_t owner) const
{
    return static_cast<int>(std::count_if(
        _tasks.begin(), _tasks.end(), [owner](const auto& t) { return t->owner == owner && !t->stopped; }));
}

std::size_t RoutineScheduler::Count() const
{
    return static_cast<std::size_t>(
        std::count_if(_tasks.begin(), _tasks.end(), [](const auto& t) { return !t->stopped; }));
}

bool RoutineScheduler::IsDue(const RoutineTask& task) const
{
    // No wait ends in the frame it began: with waitFrame 10, frame 10 is refused even if the
    // condition already holds, and frame 11 is the first considered.
    if (Time::FrameCount() <= task.waitFrame)
        return false;
    switch (task.wait.kind)
    {
    case RoutineWait::Kind::NextFrame:
        return true;
    case RoutineWait::Kind::GameTime:
        // The tolerance absorbs rounding: with until at 2.0, a clock at 1.9999999995 already
        // counts as due.
        return Time::GameTime() >= task.wait.until - 1e-9;
    case RoutineWait::Kind::RealTime:
        return Time::RealTime() >= task.wait.until - 1e-9;
    case RoutineWait::Kind::Frame:
        return Time::FrameCount() >= task.wait.untilFrame;
    case RoutineWait::Kind::Condition:
        return !task.wait.condition || task.wait.condition();
    }
    return true;
}

void RoutineScheduler::Resume(RoutineTask& task)
{
    ++task.running;
    ++_ticking;
    task.leaf.resume();
    --_ticking;
    --task.running;
}

void RoutineScheduler::Tick(const std::function<void(std::exception_ptr)>& onError)
{
    ++_ticking;
    // Index loop: routines resumed here may start new ones, which are appended (and already
    // ran up to their first wait).
    const std::size_t count = _tasks.size();
    for (std::size_t i = 0; i < count && i < _tasks.size(); ++i)
    {
        RoutineTask& task = *_tasks[i];
        // An earlier routine in this pass may have stopped this one; testing that first also keeps
        // its condition from being called.
        if (task.stopped || !IsDue(task))
            continue;
        Resume(task);
        if (task.root.IsDone())
        {
            task.stopped = true;
            if (auto error = task.root.GetHandle().promise().exception)
            {
                if (!onError)
                {
                    --_ticking;
                    Purge();
                    std::rethrow_exception(error);
                }
                // _ticking is still raised here, so a Stop made by the callback only marks tasks
                // and the loop's indices stay valid.
                onError(error);
            }
        }
    }
    --_ticking;
    if (_ticking == 0)
        Purge();
}

void RoutineScheduler::Purge()
{
    // A task whose code is on the stack is destroyed once it returns (its frame must not be
    // destroyed while it runs).
    // Destroying frames may run destructors that stop other routines: those are only marked
    // meanwhile, and collected by the next round.
    for (;;)
    {
        auto keep = std::stable_partition(_tasks.begin(), _tasks.end(),
                                          [](const auto& t) { return !t->stopped || t->running > 0; });
        if (keep == _tasks.end())
            return;
        // Dead tasks leave _tasks before they are destroyed, so a destructor that calls the
        // scheduler finds a consistent list. If freeing A stops B, B is freed in the next round.
        std::vector<std::unique_ptr<RoutineTask>> dead;
        std::move(keep, _tasks.end(), std::back_inserter(dead));
        _tasks.erase(keep, _tasks.end());
        ++_ticking;
        dead.clear();
        --_ticking;
    }
}

} // namespace engine
