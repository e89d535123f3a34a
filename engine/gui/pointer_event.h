/** @file
 * `PointerEvent`: what the event system knows about one pointer (the mouse or a touch), handed
 * to the handlers below. Objects are held by handle: a pressed object may be destroyed while
 * the pointer is still down.
 *
 * Handlers are interfaces that components implement beside `Component`. An event goes to the
 * object under the pointer and bubbles up to the nearest ancestor with an enabled component
 * that handles it (enter and exit go to every object entered or left).
 */
#pragma once

#include "engine/core/handle.h"
#include "engine/core/math_types.h"
#include "engine/gui/canvas_system.h"

#include <vector>

namespace engine
{

class SceneObject;

struct PointerEvent
{
    enum class InputButton
    {
        Left,
        Right,
        Middle,
    };

    int pointerId = -1;
    InputButton button = InputButton::Left;
    /// Screen pixels, bottom-left origin.
    Vec2 position;
    /// Movement since the last frame, pixels.
    Vec2 delta;
    /// Where the press began.
    Vec2 pressPosition;
    /// The hit point of the current raycast, world space (screen pixels on overlay canvases).
    Vec3 worldPosition;
    /// The hit point when the press began.
    Vec3 pressWorldPosition;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    /// The object the pointer is over (the raycast's hit).
    Handle<SceneObject> pointerEnter;
    /// The object that took the press (handled pointer down, or would take the click).
    Handle<SceneObject> pointerPress;
    /// The object hit when the press began, handler or not.
    Handle<SceneObject> rawPointerPress;
    /// The object that receives drag events.
    Handle<SceneObject> pointerDrag;
    /// The object of the last click (double clicks count on it).
    Handle<SceneObject> lastPress;
    /// The objects entered (the hit and its ancestors), innermost first.
    std::vector<Handle<SceneObject>> hovered;

    bool eligibleForClick = false;
    bool dragging = false;
    /// Dragging starts only once the pointer has moved the drag threshold from the press.
    bool useDragThreshold = true;
    int clickCount = 0;
    /// Real seconds at the last click.
    double clickTime = 0.0;

    /// A handler may mark the event used.
    bool used = false;
    void Use() { used = true; }

    bool IsPointerMoving() const { return delta.SqrLength() > 0.0f; }
};

class IPointerEnterHandler
{
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEvent& event) = 0;
};

class IPointerExitHandler
{
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEvent& event) = 0;
};

class IPointerDownHandler
{
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEvent& event) = 0;
};

class IPointerUpHandler
{
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEvent& event) = 0;
};

/// Press and release on the same object, without a drag in between.
class IPointerClickHandler
{
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEvent& event) = 0;
};

/// At the press, on the object that would be dragged (scroll views stop their inertia here).
class IInitializePotentialDragHandler
{
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEvent& event) = 0;
};

class IBeginDragHandler
{
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEvent& event) = 0;
};

class IDragHandler
{
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEvent& event) = 0;
};

class IEndDragHandler
{
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEvent& event) = 0;
};

/// The release of a drag, on the object under the pointer.
class IDropHandler
{
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEvent& event) = 0;
};

} // namespace engine
