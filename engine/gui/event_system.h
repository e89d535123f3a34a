/** @file
 * `EventSystem`: delivers pointer input to UI objects.
 *
 * Once per frame, in the engine's Input phase, it reads the input service's pointers, finds
 * the topmost graphic under each (`CanvasSystem::RaycastAll`) and sends, as a pointer does
 * it: enter and exit as it moves onto and off objects (also while held), down at the press
 * (and initialize-potential-drag to the object that would be dragged), begin drag once it
 * has moved `DragThreshold` pixels (10) from the press while held, drag each frame after,
 * and at the release up to the pressed object, a click when it is released over the object
 * that took the press and no drag happened, drop and end drag after a drag. A touch leaves
 * (exit) at its release; the mouse keeps hovering.
 *
 * `Execute` and `ExecuteHierarchy` send one event by hand (tests, synthetic input).
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/gui/pointer_event.h"

#include <functional>
#include <map>
#include <vector>

namespace engine
{

struct Pointer;
class SceneObject;

class EventSystem : public EngineService
{
public:
    static constexpr float DEFAULT_DRAG_THRESHOLD = 10.0f;

    /// Installs the event system of `engine` (and the canvas system when missing) with its
    /// Input-phase system. Throws std::logic_error when there is one already.
    static EventSystem& Install(Engine& engine);
    /// The running engine's event system, or nullptr.
    static EventSystem* Current();

    explicit EventSystem(Engine& engine);
    ~EventSystem() override;

    /// Pixels a held pointer must move from its press before a drag begins.
    float DragThreshold() const { return _dragThreshold; }
    void SetDragThreshold(float pixels) { _dragThreshold = pixels < 0 ? 0 : pixels; }
    /// While false, no pointer events are sent (pointers in progress are released quietly).
    bool IsEnabled() const { return _enabled; }
    void SetEnabled(bool enabled);

    /// While `blocked` answers true (something covers the UI, like a full-screen ad), no
    /// pointer events are sent and pointers in progress are released quietly; empty: never.
    void SetPointerBlocker(std::function<bool()> blocked) { _blocked = std::move(blocked); }

    /// Reads the pointers of the input service and sends the events (the Input-phase system).
    void Process();
    /// Sends the events for one pointer sample (what `Process` does per pointer).
    void ProcessPointer(const Pointer& pointer);

    /// Graphics under a screen point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vec2 screenPoint) const;
    /// The pointer (any pointer when `pointerId` is none) is over a UI object.
    bool IsPointerOverGameObject(int pointerId) const;
    bool IsPointerOverGameObject() const;
    /// The state of a pointer in progress, or nullptr.
    const PointerEvent* GetPointerEvent(int pointerId) const;

    // Sending events by hand -----------------------------------------------------------------
    /// Calls `fn` on every enabled component of `target` that implements `Handler`; false
    /// when there is none.
    template <class Handler, class Fn>
    static bool Execute(SceneObject* target, Fn&& fn);
    /// Sends to the first of `target` and its ancestors that handles it; returns that object.
    template <class Handler, class Fn>
    static SceneObject* ExecuteHierarchy(SceneObject* target, Fn&& fn);
    /// The first of `target` and its ancestors with an enabled `Handler`, or nullptr.
    template <class Handler>
    static SceneObject* GetEventHandler(SceneObject* target);

private:
    void Press(PointerEvent& e, SceneObject* over);
    void Release(PointerEvent& e, SceneObject* over);
    void Drag(PointerEvent& e);
    void EnterExit(PointerEvent& e, SceneObject* newTarget);
    void Cancel(PointerEvent& e);

    Engine& _engine;
    int _systemId = 0;
    float _dragThreshold = DEFAULT_DRAG_THRESHOLD;
    bool _enabled = true;
    std::function<bool()> _blocked;
    std::map<int, PointerEvent> _pointers;
};

// Template definitions -----------------------------------------------------------------------

template <class Handler>
SceneObject* EventSystem::GetEventHandler(SceneObject* target)
{
    for (SceneObject* o = target; o; o = o->Parent())
        for (Component* c : o->GetComponents<Component>())
            if (dynamic_cast<Handler*>(c) && c->IsActiveAndEnabled())
                return o;
    return nullptr;
}

template <class Handler, class Fn>
bool EventSystem::Execute(SceneObject* target, Fn&& fn)
{
    if (!target || target->IsDestroyed())
        return false;
    // Collect first: a handler may add or remove components.
    std::vector<Handle<Component>> handlers;
    for (Component* c : target->GetComponents<Component>())
        if (dynamic_cast<Handler*>(c) && c->IsActiveAndEnabled())
            handlers.emplace_back(c);
    for (const Handle<Component>& h : handlers)
        if (Component* c = h.Get(); c && c->IsActiveAndEnabled())
            fn(*dynamic_cast<Handler*>(c));
    return !handlers.empty();
}

template <class Handler, class Fn>
SceneObject* EventSystem::ExecuteHierarchy(SceneObject* target, Fn&& fn)
{
    for (SceneObject* o = target; o; o = o->Parent())
        if (Execute<Handler>(o, fn))
            return o;
    return nullptr;
}

} // namespace engine
