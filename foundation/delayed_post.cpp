#include "foundation/delayed_post.h"

#include "engine/sched/routine.h"
#include "engine/sched/routine_scheduler.h"

namespace
{
DelayedPost::Poster& InstalledPoster()
{
    static DelayedPost::Poster poster;
    return poster;
}

engine::Routine IPostDelayed(DelayedPost::Action action, float delaySeconds)
{
    if (delaySeconds == 0.0f)
        co_await engine::NextFrame();
    else if (delaySeconds > 0.0f)
        co_await engine::WaitSeconds(delaySeconds);
    action();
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
    engine::RoutineScheduler::Main().Start(0, IPostDelayed(std::move(action), delaySeconds));
}
