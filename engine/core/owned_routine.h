/** @file
 * `OwnedRoutine`: a routine a component keeps in a member, owned by that member. Starting it
 * again stops the one before (one at a time, without a hand-kept id); `Stop` stops it; and it
 * stops when the member goes, so it cannot outlive what holds it. A copy holds nothing, as a
 * cloned component keeps no routines. The routine still belongs to its component as any
 * other: deactivating or destroying the component stops it as well.
 *
 * ```cpp
 * engine::OwnedRoutine _countDown;
 * _countDown.Start(*this, ICountDown()); // stops a countdown still running first
 * ```
 */
#pragma once

#include "engine/sched/routine.h"
#include "engine/sched/routine_scheduler.h"

namespace engine
{

class Component;

class OwnedRoutine
{
public:
    OwnedRoutine() = default;
    OwnedRoutine(const OwnedRoutine&) {}
    /// Taking a copy stops what this one runs; it then holds nothing.
    OwnedRoutine& operator=(const OwnedRoutine& other);
    OwnedRoutine(OwnedRoutine&& other) noexcept;
    OwnedRoutine& operator=(OwnedRoutine&& other) noexcept;
    ~OwnedRoutine() { Stop(); }

    /// Stops the routine this member runs, then starts `routine` on `owner` (up to its first
    /// wait, as `Component::StartRoutine`). Nothing runs afterwards when it finished at once or
    /// the owner is inactive.
    void Start(Component& owner, Routine routine);
    void Stop();
    /// True while the routine started last has neither finished nor been stopped.
    bool IsRunning() const;

private:
    RoutineScheduler::RoutineId _id = 0;
};

} // namespace engine
