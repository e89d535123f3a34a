/*
 * Routes an action to the installed poster or, while none is set, to a routine on the engine's
 * main scheduler; both ways drop an empty action first.
 */
#include "foundation/delayed_post.h"

#include "engine/sched/routine.h"
#include "engine/sched/routine_scheduler.h"

namespace foundation
{

namespace
{
DelayedPost::Poster& InstalledPoster()
{
    // A function-local static is built on first use, so a poster can be set even while other
    // static objects are being initialised.
    static DelayedPost::Poster poster;
    return poster;
}
} // namespace

void DelayedPost::SetPoster(Poster poster)
{
    InstalledPoster() = std::move(poster);
}

void DelayedPost::Post(Action action, float delaySeconds)
{
    if (!action)
        return;
    if (InstalledPoster())
        InstalledPoster()(std::move(action), delaySeconds);
    else
        PostOnEngine(std::move(action), delaySeconds);
}

void DelayedPost::PostOnEngine(Action action, float delaySeconds)
{
    if (!action)
        return;
    engine::RoutineScheduler::Main().Start(0, engine::RunAfter(std::move(action), delaySeconds));
}

} // namespace foundation
