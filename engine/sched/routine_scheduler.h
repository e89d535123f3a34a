/** @file
 * Runs routines: starts them (synchronously up to the first wait), resumes the ones whose
 * wait is over once per frame, and stops them one by one or by owner.
 */
#pragma once

#include "engine/sched/routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine
{

/// One running routine: its outermost frame, the innermost one that waits, and the wait.
struct RoutineTask
{
    std::uint64_t id = 0;
    std::uint64_t owner = 0;
    Routine root;
    std::coroutine_handle<> leaf;
    RoutineWait wait;
    std::int64_t waitFrame = 0; ///< frame in which the wait began; resumption comes later
    int running = 0;            ///< > 0 while the task's code is on the stack
    bool stopped = false;
};

class RoutineScheduler
{
public:
    /// Identifies a started routine; 0 is "none".
    using RoutineId = std::uint64_t;

    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// The main thread's scheduler, ticked by the engine loop.
    static RoutineScheduler& Main();

    /// Runs `routine` up to its first wait and keeps it if it is not finished.
    /// Returns 0 when it finished at once. An exception from the routine is rethrown.
    RoutineId Start(std::uint64_t owner, Routine routine);
    void Stop(RoutineId id);
    void StopOwner(std::uint64_t owner);
    void StopAll();
    bool IsRunning(RoutineId id) const;
    int CountOwner(std::uint64_t owner) const;
    std::size_t Count() const;

    /// Resumes every routine whose wait is over (once per frame). An exception thrown by a
    /// routine ends that routine and is passed to `onError`, or rethrown without one.
    void Tick(const std::function<void(std::exception_ptr)>& onError = {});

private:
    void Resume(RoutineTask& task);
    bool IsDue(const RoutineTask& task) const;
    void Purge();

    std::vector<std::unique_ptr<RoutineTask>> _tasks;
    std::uint64_t _nextId = 1;
    int _ticking = 0;
};

} // namespace engine
