/** @file
 * Routines: C++20 coroutines that wait and resume across frames.
 *
 *     Routine LevelCtrl::ICheckWorking()
 *     {
 *         co_await WaitSeconds(0.5f);
 *         for (;;) { ...; co_await WaitSeconds(0.3f); }
 *     }
 *
 * A routine runs synchronously up to its first wait. It can wait game seconds, real seconds,
 * frames, a condition, or another routine (`co_await IOther();`), which runs inside it.
 * Routines are started and owned through a `RoutineScheduler` (components do it for you);
 * stopping a routine destroys its frame, with every routine nested inside it.
 *
 * GCC 12 destroys a lambda written inside a `co_await` expression twice. A condition that
 * captures anything with a destructor (a shared_ptr, a string) must be named first:
 *
 *     auto done = WaitUntil([request] { return request->IsDone(); });
 *     co_await done;
 */
#pragma once

#include "engine/sched/coroutine.h"

#include <cstdint>
#include <exception>
#include <functional>

namespace engine
{

struct RoutineTask;

/// What a suspended routine waits for.
struct RoutineWait
{
    enum class Kind
    {
        NextFrame,
        GameTime,
        RealTime,
        Frame,
        Condition,
    };
    Kind kind = Kind::NextFrame;
    double until = 0.0;          ///< seconds of game or real time
    std::int64_t untilFrame = 0; ///< frame count
    std::function<bool()> condition;
};

class [[nodiscard]] Routine
{
public:
    struct promise_type
    {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept
        {
            struct FinalAwaiter
            {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(Handle h) noexcept
                {
                    if (auto next = h.promise().continuation)
                        return next;
                    return std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return FinalAwaiter{};
        }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool IsValid() const { return static_cast<bool>(_handle); }
    bool IsDone() const { return !_handle || _handle.done(); }
    Handle GetHandle() const { return _handle; }

    // Awaiting a routine runs it inside the awaiting one, up to its end.
    bool await_ready() const noexcept { return IsDone(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

private:
    explicit Routine(Handle handle) : _handle(handle) {}
    Handle _handle;
};

namespace detail
{
/// Common part of the wait awaiters: records what the routine waits for in its task.
struct WaitAwaiter
{
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
} // namespace detail

/// Waits `seconds` of game time (which stops while paused).
detail::WaitAwaiter WaitSeconds(double seconds);
/// Waits `seconds` of real time.
detail::WaitAwaiter WaitRealSeconds(double seconds);
/// Waits `frames` frames (1 = resume next frame).
detail::WaitAwaiter WaitFrames(int frames);
/// Resumes next frame.
detail::WaitAwaiter NextFrame();
/// Resumes on the first frame, from the next one on, where `condition` is true.
detail::WaitAwaiter WaitUntil(std::function<bool()> condition);
/// Resumes on the first frame, from the next one on, where `condition` is false.
detail::WaitAwaiter WaitWhile(std::function<bool()> condition);

/// Calls `action` after `delaySeconds` of game time: 0 on the next frame, below 0 as soon as
/// the routine runs.
Routine RunAfter(std::function<void()> action, double delaySeconds);

} // namespace engine
