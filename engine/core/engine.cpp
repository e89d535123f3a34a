/*
 * Drives the object world, the delayed calls, the routines and the registered systems through one
 * frame in a fixed order. Real time goes into `Time`, and the game time that comes back feeds both
 * the fixed-step accumulator and the per-frame calls. Pause, focus and quit changes reach the
 * world first, then the lifecycle listeners. Construction and destruction also reset the static
 * time, scene, routine and delayed-call state that engines share, so one engine must end before
 * the next begins.
 */
#include "engine/core/engine.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_manager.h"
#include "engine/sched/delayed_calls.h"
#include "engine/sched/routine_scheduler.h"
#include "engine/sched/time.h"

#include <algorithm>
#include <cassert>

namespace engine
{
namespace
{
Engine* g_engine = nullptr;

void LogRoutineError(std::exception_ptr error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        DebugLog::LogError(std::string("routine threw: ") + e.what());
    }
    catch (...)
    {
        DebugLog::LogError("routine threw an unknown exception");
    }
}
} // namespace

Engine::Engine()
{
    assert(!g_engine && "one engine at a time");
    Time::Reset();
    SceneManager::ResetState();
    _world = std::make_unique<World>();
    g_engine = this;
}

// The world goes first, while services and `Instance()` are still available to component teardown.
// Services are popped one by one because a vector does not promise newest-first destruction.
Engine::~Engine()
{
    _world.reset();
    while (!_services.empty())
        _services.pop_back();
    RoutineScheduler::Main().StopAll();
    DelayedCalls::Main().Clear();
    SceneManager::ResetState();
    g_engine = nullptr;
}

Engine* Engine::Instance()
{
    return g_engine;
}

int Engine::AddSystem(FramePhase phase, std::string name, SystemFn fn, int order)
{
    const int id = _nextId++;
    System system{id, phase, std::move(name), std::move(fn), order};
    // `upper_bound` inserts after equal keys, so systems of the same phase and order run in the
    // order they were added.
    auto at = std::upper_bound(_systems.begin(), _systems.end(), system,
                               [](const System& a, const System& b)
                               { return std::tie(a.phase, a.order) < std::tie(b.phase, b.order); });
    _systems.insert(at, std::move(system));
    return id;
}

void Engine::RemoveSystem(int id)
{
    std::erase_if(_systems, [id](const System& s) { return s.id == id; });
}

int Engine::AddLifecycleListener(LifecycleFn fn)
{
    const int id = _nextId++;
    _lifecycle.emplace_back(id, std::move(fn));
    return id;
}

void Engine::RemoveLifecycleListener(int id)
{
    std::erase_if(_lifecycle, [id](const auto& entry) { return entry.first == id; });
}

// A system removed during the pass still runs in it; one added waits for the phase's next run.
void Engine::RunPhase(FramePhase phase, float dt)
{
    // Copy: a system may add or remove systems.
    std::vector<SystemFn> fns;
    for (const System& s : _systems)
        if (s.phase == phase)
            fns.push_back(s.fn);
    for (auto& fn : fns)
        fn(dt);
}

void Engine::Frame(float realDt)
{
    Time::Advance(realDt);
    const float dt = Time::DeltaTime();

    RunPhase(FramePhase::Poll, dt);

    // Fixed steps; a tiny tolerance keeps a frame of 0.0166667 s at exactly one step.
    _fixedAccumulator += dt;
    int steps = 0;
    // With a step of 1/60 s, an accumulator of 0.01666 passes the tolerance, runs one step and
    // ends near -0.000007, which the clamp below the loop sets to zero.
    while (_fixedAccumulator >= Time::FIXED_DELTA_TIME - 1e-5f)
    {
        // With 0.5 s accumulated, 30 steps are due: 8 run and the remaining time is dropped, so a
        // slow frame leaves no backlog for the next.
        if (steps == MAX_FIXED_STEPS)
        {
            _fixedAccumulator = 0.0f;
            break;
        }
        _world->RunFixedUpdate(Time::FIXED_DELTA_TIME);
        RunPhase(FramePhase::FixedStep, Time::FIXED_DELTA_TIME);
        _fixedAccumulator -= Time::FIXED_DELTA_TIME;
        ++steps;
    }
    if (_fixedAccumulator < 0.0f)
        _fixedAccumulator = 0.0f;

    RunPhase(FramePhase::Input, dt);

    _world->RunStarts();
    if (_launchFocusPending)
        SetFocus(true);
    _world->RunUpdate(dt);
    DelayedCalls::Main().Tick();
    _world->RunDelayedDestroys();
    RoutineScheduler::Main().Tick(LogRoutineError);
    _world->RunLateUpdate(dt);
    RunPhase(FramePhase::Late, dt);

    RunPhase(FramePhase::Render, dt);

    _world->FlushDestroys();
    SceneManager::ProcessPendingLoad();
    RunPhase(FramePhase::EndOfFrame, dt);
    _world->FreeGraveyard();
}

void Engine::StepFrames(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

void Engine::SetPaused(bool paused)
{
    if (Time::IsPaused() == paused)
        return;
    Time::SetPaused(paused);
    _world->BroadcastPause(paused);
    // Iterating a copy lets a listener add or remove listeners while it is being called.
    auto listeners = _lifecycle;
    for (auto& [id, fn] : listeners)
        fn(paused ? LifecycleEvent::Paused : LifecycleEvent::Resumed);
}

bool Engine::IsPaused() const
{
    return Time::IsPaused();
}

void Engine::SetFocus(bool focused)
{
    // Cleared before the comparison, so a window reporting "not focused" ahead of the first frame
    // cancels the launch gain even though nothing is broadcast.
    _launchFocusPending = false;
    if (_focused == focused)
        return;
    _focused = focused;
    _world->BroadcastFocus(focused);
    auto listeners = _lifecycle;
    for (auto& [id, fn] : listeners)
        fn(focused ? LifecycleEvent::FocusGained : LifecycleEvent::FocusLost);
}

void Engine::Quit()
{
    _quitRequested = true;
    if (_quitDone)
        return;
    // Set before the broadcast, so a nested `Quit` returns at once. `RequestQuit` leaves this flag
    // alone, and a later `Quit` still notifies everyone.
    _quitDone = true;
    _world->BroadcastQuit();
    auto listeners = _lifecycle;
    for (auto& [id, fn] : listeners)
        fn(LifecycleEvent::Quitting);
}

} // namespace engine
