/** @file
 * `OwnedRoutine`: start, stop and the stop when the member goes.
 */
#include "engine/core/owned_routine.h"

#include "engine/core/component.h"

namespace engine
{

OwnedRoutine& OwnedRoutine::operator=(const OwnedRoutine& other)
{
    // Assigning a member to itself must not stop its routine.
    if (this != &other)
        Stop();
    return *this;
}

OwnedRoutine::OwnedRoutine(OwnedRoutine&& other) noexcept : _id(other._id)
{
    // The source must forget the id, or its destructor would stop the routine now held here.
    other._id = 0;
}

OwnedRoutine& OwnedRoutine::operator=(OwnedRoutine&& other) noexcept
{
    if (this != &other)
    {
        Stop();
        _id = other._id;
        other._id = 0;
    }
    return *this;
}

void OwnedRoutine::Start(Component& owner, Routine routine)
{
    Stop();
    _id = owner.StartRoutine(std::move(routine));
}

void OwnedRoutine::Stop()
{
    if (_id == 0)
        return;
    const RoutineScheduler::RoutineId id = _id;
    // Cleared before the scheduler is called, so a nested Stop finds nothing to do.
    _id = 0;
    RoutineScheduler::Main().Stop(id);
}

bool OwnedRoutine::IsRunning() const
{
    // A routine that finishes leaves its id here, so the scheduler has to be asked.
    return _id != 0 && RoutineScheduler::Main().IsRunning(_id);
}

} // namespace engine
