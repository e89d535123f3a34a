/*
 * Implements ownership of coroutine frames, nesting of one routine in another, and the waits that
 * suspend them. A wait only records its condition and the innermost suspended routine in the task,
 * which is shared by the whole nest. Control then returns to whoever resumed the routine.
 */
#include "engine/sched/routine.h"

#include "engine/sched/routine_scheduler.h"
#include "engine/sched/time.h"

#include <cassert>

namespace engine
{

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other)
    {
        if (_handle)
            _handle.destroy();
        _handle = other._handle;
        other._handle = {};
    }
    return *this;
}

Routine::~Routine()
{
    if (_handle)
        _handle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept
{
    promise_type& child = _handle.promise();
    // The child inherits the task, so its own waits reach the same scheduler entry. Returning its
    // handle starts it at once, and its final suspend resumes the parent through the continuation.
    child.task = parent.promise().task;
    child.continuation = parent;
    if (child.task)
        child.task->leaf = _handle;
    return _handle;
}

void Routine::await_resume()
{
    // An exception that ended the child surfaces here, in the parent's co_await.
    if (_handle && _handle.promise().exception)
        std::rethrow_exception(_handle.promise().exception);
}

namespace detail
{
void WaitAwaiter::await_suspend(Routine::Handle h)
{
    RoutineTask* task = h.promise().task;
    assert(task && "a routine waits only when a scheduler runs it");
    task->wait = std::move(wait);
    task->waitFrame = Time::FrameCount();
    task->leaf = h;
}
} // namespace detail

detail::WaitAwaiter WaitSeconds(double seconds)
{
    RoutineWait w;
    w.kind = RoutineWait::Kind::GameTime;
    // The deadline is fixed when the awaiter is built, not when it is awaited.
    w.until = Time::GameTime() + seconds;
    return {std::move(w)};
}

detail::WaitAwaiter WaitRealSeconds(double seconds)
{
    RoutineWait w;
    w.kind = RoutineWait::Kind::RealTime;
    w.until = Time::RealTime() + seconds;
    return {std::move(w)};
}

detail::WaitAwaiter WaitFrames(int frames)
{
    RoutineWait w;
    w.kind = RoutineWait::Kind::Frame;
    // Zero or negative counts become 1, so the target frame is always a later one.
    w.untilFrame = Time::FrameCount() + (frames < 1 ? 1 : frames);
    return {std::move(w)};
}

detail::WaitAwaiter NextFrame()
{
    return WaitFrames(1);
}

detail::WaitAwaiter WaitUntil(std::function<bool()> condition)
{
    RoutineWait w;
    w.kind = RoutineWait::Kind::Condition;
    w.condition = std::move(condition);
    return {std::move(w)};
}

detail::WaitAwaiter WaitWhile(std::function<bool()> condition)
{
    return WaitUntil([c = std::move(condition)] { return !c(); });
}

Routine RunAfter(std::function<void()> action, double delaySeconds)
{
    if (delaySeconds == 0.0)
        co_await NextFrame();
    else if (delaySeconds > 0.0)
        co_await WaitSeconds(delaySeconds);
    action();
}

} // namespace engine
