/** @file
 * The engine loop: one `Engine` at a time owns the object world and runs frames in a fixed
 * order. Subsystems (physics, input, UI, rendering, web requests, stored settings) plug in as
 * systems of a phase:
 *
 *   Poll        web requests, platform events
 *   FixedStep   once per fixed step (1/60 s of game time), after the components' FixedUpdate
 *   Input       pointer events
 *   (start steps, Update, delayed calls, delayed destroys, routines)
 *   Late        after LateUpdate: animators, UI animation and layout
 *   Render      drawing
 *   EndOfFrame  after the frame's destroys and a pending scene load: stored-settings commit
 *
 * Tests build an `Engine` and step frames by hand with `StepFrames`.
 */
#pragma once

#include "engine/core/world.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

enum class FramePhase
{
    Poll,
    FixedStep,
    Input,
    Late,
    Render,
    EndOfFrame,
};

enum class LifecycleEvent
{
    Paused,
    Resumed,
    FocusGained,
    FocusLost,
    Quitting,
};

/// A subsystem owned by the engine (physics world, renderer, audio, UI event system). Services
/// are destroyed after the object world, newest first, so components can reach them to the end.
class EngineService
{
public:
    virtual ~EngineService() = default;
};

class Engine
{
public:
    using SystemFn = std::function<void(float dt)>;
    using LifecycleFn = std::function<void(LifecycleEvent)>;

    /// At most this many fixed steps per frame; a longer frame drops the rest of its time.
    static constexpr int MAX_FIXED_STEPS = 8;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine, or nullptr.
    static Engine* Instance();

    World& GetWorld() { return *_world; }

    /// Creates a service owned by this engine (one of each type).
    template <class T, class... Args>
    T& AddService(Args&&... args)
    {
        auto service = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *service;
        _services.push_back(std::move(service));
        return ref;
    }
    /// The service of type T, or nullptr.
    template <class T>
    T* GetService() const
    {
        for (const auto& s : _services)
            if (auto* t = dynamic_cast<T*>(s.get()))
                return t;
        return nullptr;
    }

    /// Adds a system; lower `order` runs first within a phase. Returns an id for removal.
    int AddSystem(FramePhase phase, std::string name, SystemFn fn, int order = 0);
    void RemoveSystem(int id);
    int AddLifecycleListener(LifecycleFn fn);
    void RemoveLifecycleListener(int id);

    /// Runs one frame of `realDt` real seconds.
    void Frame(float realDt);
    /// Runs `count` frames of `dt` seconds each (the test and replay driver).
    void StepFrames(int count, float dt = 1.0f / 60.0f);

    /// The app went to the background (or came back): game time stops, components hear it.
    void SetPaused(bool paused);
    bool IsPaused() const;
    /// The app gained or lost the input focus. The launch counts as a gain: the first frame
    /// announces it after the first start steps, unless the window said so already.
    void SetFocus(bool focused);
    bool IsFocused() const { return _focused; }
    /// Tells every component and listener that the app quits, and asks the loop to end.
    void Quit();
    /// True once something asked the app to quit (the loop ends after the frame).
    bool QuitRequested() const { return _quitRequested; }
    void RequestQuit() { _quitRequested = true; }

    /// Game time that has not yet made a whole fixed step (seconds).
    float FixedAccumulator() const { return _fixedAccumulator; }

private:
    struct System
    {
        int id;
        FramePhase phase;
        std::string name;
        SystemFn fn;
        int order;
    };

    void RunPhase(FramePhase phase, float dt);

    std::vector<std::unique_ptr<EngineService>> _services;
    std::unique_ptr<World> _world;
    std::vector<System> _systems;
    std::vector<std::pair<int, LifecycleFn>> _lifecycle;
    int _nextId = 1;
    float _fixedAccumulator = 0.0f;
    bool _quitRequested = false;
    bool _quitDone = false;
    /// Not focused until the launch's (or the window's) focus gain has been announced.
    bool _focused = false;
    bool _launchFocusPending = true;
};

} // namespace engine
