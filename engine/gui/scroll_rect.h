/** @file
 * `ScrollRect`: a scroll view. Dragging moves the content inside the viewport (its own
 * rectangle unless one is set); let go, the content keeps its speed and slows down (inertia)
 * and springs back inside the viewport (elastic), stops at the edges (clamped) or not at all
 * (unrestricted).
 *
 * The normalised position is 0..1 per axis: x = 0 shows the content's left end, y = 0 its
 * bottom end (1 its top). Reading it or setting it works at any time; listeners of
 * `onValueChanged` hear every frame in which the content, its size or the viewport moved.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math_types.h"
#include "engine/gui/gui_types.h"
#include "engine/gui/pointer_event.h"

namespace engine
{

class RectTransform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler
{
public:
    enum class MovementType
    {
        Unrestricted,
        Elastic,
        Clamped,
    };

    ScrollRect() = default;
    ScrollRect(const ScrollRect&) = default;

    /// Called with the normalised position whenever the view changed during a frame.
    UIEvent<Vec2> onValueChanged;

    RectTransform* Content() const { return m_Content.Get(); }
    void SetContent(RectTransform* content) { m_Content = content; }
    /// The viewport, or the scroll view's own rectangle.
    RectTransform& ViewRect() const;
    RectTransform* Viewport() const { return m_Viewport.Get(); }
    void SetViewport(RectTransform* viewport) { m_Viewport = viewport; }
    bool Horizontal() const { return m_Horizontal; }
    void SetHorizontal(bool value) { m_Horizontal = value; }
    bool Vertical() const { return m_Vertical; }
    void SetVertical(bool value) { m_Vertical = value; }
    MovementType GetMovementType() const { return m_MovementType; }
    void SetMovementType(MovementType type) { m_MovementType = type; }
    /// Seconds the elastic spring takes to bring the content back (roughly).
    float Elasticity() const { return m_Elasticity; }
    void SetElasticity(float seconds) { m_Elasticity = seconds; }
    bool Inertia() const { return m_Inertia; }
    void SetInertia(bool value) { m_Inertia = value; }
    /// Fraction of the speed left after one second of gliding.
    float DecelerationRate() const { return m_DecelerationRate; }
    void SetDecelerationRate(float rate) { m_DecelerationRate = rate; }
    /// Content units per second.
    Vec2 Velocity() const { return m_Velocity; }
    void SetVelocity(Vec2 velocity) { m_Velocity = velocity; }
    void StopMovement() { m_Velocity = {}; }
    bool IsDragging() const { return _dragging; }

    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 value);
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);

    void OnInitializePotentialDrag(PointerEvent& event) override;
    void OnBeginDrag(PointerEvent& event) override;
    void OnDrag(PointerEvent& event) override;
    void OnEndDrag(PointerEvent& event) override;

    void RemapReferences(ReferenceMap& map) override;

protected:
    void Start() override;
    void OnDisable() override;
    void LateUpdate(float dt) override;

private:
    struct Bounds
    {
        Vec2 min;
        Vec2 max;
        Vec2 Size() const { return max - min; }
        Vec2 Center() const { return (min + max) * 0.5f; }
        bool operator==(const Bounds&) const = default;
    };

    void UpdateBounds() const;
    Bounds ContentBoundsInView() const;
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentAnchoredPosition(Vec2 position);
    float NormalizedOnAxis(int axis) const;
    void SetNormalizedOnAxis(float value, int axis);
    void EnsureLayoutHasRebuilt() const;
    void UpdatePrevData();

    Handle<RectTransform> m_Content;
    Handle<RectTransform> m_Viewport;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    Vec2 m_Velocity;

    bool _dragging = false;
    Vec2 _pointerStartLocalCursor;
    Vec2 _contentStartPosition;
    mutable Bounds _viewBounds;
    mutable Bounds _contentBounds;
    Bounds _prevViewBounds;
    Bounds _prevContentBounds;
    Vec2 _prevPosition;
    bool _hasPrev = false;
};

} // namespace engine
