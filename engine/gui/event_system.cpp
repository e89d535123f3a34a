/*
 * Turns sampled pointers into enter, exit, press, click and drag calls on scene objects. Process
 * runs once per frame and passes each pointer to ProcessPointer, which raycasts, updates that
 * pointer's stored PointerEvent and then hands it to Press, Release or Drag, with EnterExit
 * keeping the hover state. The stored event carries the press and drag targets from one frame to
 * the next. Targets are held as handles and read again after handlers run, because a handler may
 * destroy objects.
 */
#include "engine/gui/event_system.h"

#include "engine/gui/canvas_system.h"
#include "engine/input/input.h"
#include "engine/sched/time.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace engine
{
namespace
{
EventSystem* g_current = nullptr;

/// Two presses on the same object within this many real seconds count as a double click.
constexpr double DOUBLE_CLICK_SECONDS = 0.3;

// Compares the objects behind the handles.
bool Contains(const std::vector<Handle<SceneObject>>& list, const SceneObject* o)
{
    return std::any_of(list.begin(), list.end(), [o](const Handle<SceneObject>& h) { return h.Get() == o; });
}

// Finds the nearest object that is an ancestor of both, counting each as its own ancestor; null
// when either is null or they share no root.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b)
{
    for (SceneObject* x = a; x; x = x->Parent())
        for (SceneObject* y = b; y; y = y->Parent())
            if (x == y)
                return x;
    return nullptr;
}
} // namespace

EventSystem& EventSystem::Install(Engine& engine)
{
    if (engine.GetService<EventSystem>())
        throw std::logic_error("the event system is installed already");
    // Raycasts go through the canvas system, so it is installed first when missing.
    if (!engine.GetService<CanvasSystem>())
        CanvasSystem::Install(engine);
    return engine.AddService<EventSystem>(engine);
}

EventSystem* EventSystem::Current()
{
    return g_current;
}

EventSystem::EventSystem(Engine& engine) : _engine(engine)
{
    g_current = this;
    _systemId = _engine.AddSystem(FramePhase::Input, "gui.events", [this](float) { Process(); });
}

EventSystem::~EventSystem()
{
    _engine.RemoveSystem(_systemId);
    if (g_current == this)
        g_current = nullptr;
}

void EventSystem::SetEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    // Disabling cancels every pointer in progress, so no object stays pressed, dragged or hovered
    // while events are off.
    if (!enabled)
    {
        for (auto& [id, e] : _pointers)
            Cancel(e);
        _pointers.clear();
    }
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screenPoint) const
{
    const CanvasSystem* canvases = _engine.GetService<CanvasSystem>();
    return canvases ? canvases->RaycastAll(screenPoint) : std::vector<RaycastResult>{};
}

// False for a pointer that is not tracked, and also when the object it was over has been
// destroyed.
bool EventSystem::IsPointerOverGameObject(int pointerId) const
{
    auto it = _pointers.find(pointerId);
    return it != _pointers.end() && it->second.pointerEnter.IsAlive();
}

bool EventSystem::IsPointerOverGameObject() const
{
    return std::any_of(_pointers.begin(), _pointers.end(),
                       [](const auto& entry) { return entry.second.pointerEnter.IsAlive(); });
}

const PointerEvent* EventSystem::GetPointerEvent(int pointerId) const
{
    auto it = _pointers.find(pointerId);
    return it == _pointers.end() ? nullptr : &it->second;
}

void EventSystem::Process()
{
    if (!_enabled)
        return;
    if (_blocked && _blocked())
    {
        for (auto& [id, e] : _pointers)
            Cancel(e);
        _pointers.clear();
        return;
    }
    const Input* input = Input::Instance();
    if (!input)
        return;
    std::set<int> present;
    // Copy: handlers may inject input (which only applies next frame, but stay safe).
    const std::vector<Pointer> pointers = input->Pointers();
    for (const Pointer& p : pointers)
    {
        present.insert(p.id);
        ProcessPointer(p);
    }
    // Pointers that the input no longer reports are cancelled and forgotten. Erasing returns the
    // next iterator, so the loop advances by hand.
    for (auto it = _pointers.begin(); it != _pointers.end();)
    {
        if (present.count(it->first))
        {
            ++it;
            continue;
        }
        Cancel(it->second);
        it = _pointers.erase(it);
    }
}

void EventSystem::ProcessPointer(const Pointer& pointer)
{
    // Has to be asked before the lookup below, which inserts a missing entry. A new pointer starts
    // at its current position, so its first delta is zero instead of a jump from the origin.
    const bool fresh = !_pointers.count(pointer.id);
    PointerEvent& e = _pointers[pointer.id];
    if (fresh)
    {
        e.pointerId = pointer.id;
        e.position = pointer.position;
    }
    e.used = false;
    e.delta = pointer.position - e.position;
    e.position = pointer.position;

    const std::vector<RaycastResult> hits = RaycastAll(pointer.position);
    e.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    e.worldPosition =
        hits.empty() ? Vec3{pointer.position.x, pointer.position.y, 0.0f} : hits.front().worldPosition;
    SceneObject* over = e.pointerCurrentRaycast.object.Get();

    // Enter is sent before down, so a touch that lands directly on an object still hovers it
    // first. A press and release within one frame run both branches, one after the other.
    if (pointer.pressedThisFrame)
    {
        EnterExit(e, over);
        Press(e, over);
    }
    if (pointer.releasedThisFrame)
    {
        Release(e, over);
        // A finger leaves the screen; the mouse stays where it is.
        EnterExit(e, pointer.IsMouse() ? over : nullptr);
        // Erasing the entry invalidates the event reference, so nothing may use it between here
        // and the return.
        if (!pointer.IsMouse())
            _pointers.erase(pointer.id);
        return;
    }
    EnterExit(e, over);
    if (pointer.isDown)
        Drag(e);
}

void EventSystem::Press(PointerEvent& e, SceneObject* over)
{
    e.eligibleForClick = true;
    e.delta = {};
    e.dragging = false;
    e.useDragThreshold = true;
    e.pressPosition = e.position;
    e.pressWorldPosition = e.worldPosition;
    e.pointerPressRaycast = e.pointerCurrentRaycast;

    // The press goes to the nearest down handler. If there is none, the nearest click handler is
    // remembered instead, so that an object handling only clicks can still match at the release.
    SceneObject* pressed =
        ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    if (!pressed)
        pressed = GetEventHandler<IPointerClickHandler>(over);

    const double now = Time::RealTime();
    // The time is measured from the previous press, so a series can go on: completed clicks
    // pressed at 0.0, 0.2 and 0.4 seconds on one object count 1, 2 and 3. A different object or a
    // longer pause starts again at 1.
    if (pressed && pressed == e.lastPress.Get() && now - e.clickTime < DOUBLE_CLICK_SECONDS)
        ++e.clickCount;
    else
        e.clickCount = 1;
    e.clickTime = now;

    e.pointerPress = pressed;
    e.rawPointerPress = over;
    e.pointerDrag = GetEventHandler<IDragHandler>(over);
    if (SceneObject* drag = e.pointerDrag.Get())
        Execute<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h)
                                                 { h.OnInitializePotentialDrag(e); });
}

void EventSystem::Release(PointerEvent& e, SceneObject* over)
{
    Execute<IPointerUpHandler>(e.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    SceneObject* clickHandler = GetEventHandler<IPointerClickHandler>(over);
    // Read after the up event, whose handler may have destroyed the object. A click needs the
    // nearest click handler under the release to be the very object remembered at the press.
    SceneObject* pressed = e.pointerPress.Get();
    if (pressed && pressed == clickHandler && e.eligibleForClick)
    {
        Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
        e.lastPress = pressed;
    }
    else if (e.pointerDrag.IsAlive() && e.dragging)
    {
        ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(e); });
    }
    e.eligibleForClick = false;
    e.pointerPress.Reset();
    e.rawPointerPress.Reset();
    // The end-drag handlers still see the drag target and the dragging flag; both are cleared only
    // afterwards.
    if (e.dragging)
        Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.dragging = false;
    e.pointerDrag.Reset();
}

void EventSystem::Drag(PointerEvent& e)
{
    SceneObject* drag = e.pointerDrag.Get();
    if (!drag || !e.IsPointerMoving())
        return;
    if (!e.dragging)
    {
        // Squared lengths avoid a square root: with a threshold of 10, a move of 6 across and 8
        // down gives 36 + 64 = 100 and just starts the drag. The distance counts from the press,
        // so slow moves add up.
        const float moved = (e.pressPosition - e.position).SqrLength();
        if (!e.useDragThreshold || moved >= _dragThreshold * _dragThreshold)
        {
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            e.dragging = true;
        }
    }
    if (!e.dragging)
        return;
    // A drag takes the pointer from the pressed object: it gets its up and no click.
    if (SceneObject* pressed = e.pointerPress.Get(); pressed != drag)
    {
        Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        e.pointerPress.Reset();
        e.rawPointerPress.Reset();
    }
    // Fetched again because the begin-drag or up handlers may have destroyed the object.
    if ((drag = e.pointerDrag.Get()))
        Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });
}

// Moves the hover from the old target to the new one, ancestors included. Exits run from the old
// target upwards, then enters from the new target upwards.
void EventSystem::EnterExit(PointerEvent& e, SceneObject* newTarget)
{
    // Without a new target, or when the old one has died, the parent chain cannot be used, so
    // everything in the hovered list gets its exit. The list is copied first because handlers
    // might change it.
    if (!newTarget || !e.pointerEnter.IsAlive())
    {
        const auto hovered = e.hovered;
        for (const Handle<SceneObject>& h : hovered)
            Execute<IPointerExitHandler>(h.Get(), [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
        e.hovered.clear();
        if (!newTarget)
        {
            e.pointerEnter.Reset();
            return;
        }
    }
    if (e.pointerEnter.Get() == newTarget)
        return;
    // Shared ancestors get neither exit nor enter: moving between two buttons of one panel leaves
    // the panel hovered.
    SceneObject* common = CommonRoot(e.pointerEnter.Get(), newTarget);
    for (SceneObject* t = e.pointerEnter.Get(); t && t != common; t = t->Parent())
    {
        Execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(e); });
        std::erase_if(e.hovered, [t](const Handle<SceneObject>& h) { return h.Get() == t || !h.IsAlive(); });
    }
    e.pointerEnter = newTarget;
    for (SceneObject* t = newTarget; t && t != common; t = t->Parent())
    {
        if (!Contains(e.hovered, t))
            e.hovered.emplace_back(t);
        Execute<IPointerEnterHandler>(t, [&](IPointerEnterHandler& x) { x.OnPointerEnter(e); });
    }
}

// Ends a pointer without click or drop: the pressed object gets its up, a running drag its end,
// and the hovered objects their exits. The caller removes the entry afterwards.
void EventSystem::Cancel(PointerEvent& e)
{
    // The pointer went away without a release (the mouse left the window, input stopped).
    Execute<IPointerUpHandler>(e.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    if (e.dragging)
        Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.eligibleForClick = false;
    e.dragging = false;
    e.pointerPress.Reset();
    e.pointerDrag.Reset();
    EnterExit(e, nullptr);
}

} // namespace engine
