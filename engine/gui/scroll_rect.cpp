/*
 * Moves a content rectangle inside a view rectangle, driven by pointer drags, per-frame physics
 * and normalised positions. Both rectangles are measured in the view's local space and cached by
 * UpdateBounds; CalculateOffset and the normalised accessors read that cache, so it must be
 * refreshed once the content or its layout has changed. OnBeginDrag records a start, OnDrag places
 * the content relative to it, and OnEndDrag leaves the velocity that LateUpdate estimated
 * meanwhile. LateUpdate then springs, glides or clamps the content, and calls listeners when the
 * position or the bounds differ from the last snapshot.
 */
#include "engine/gui/scroll_rect.h"

#include "engine/core/scene_object.h"
#include "engine/gui/layout_rebuilder.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/sched/time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine
{
namespace
{
// Any axis other than 0 selects y. This overload writes in place; the const one below returns a
// copy and also accepts temporaries such as the result of Size().
float& At(Vec2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
float At(const Vec2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

/// How far an over-stretched drag moves the content: less the further it goes.
float RubberDelta(float overStretching, float viewSize)
{
    // Guards the division below, since a view without extent has nothing to stretch against.
    if (viewSize <= 0.0f)
        return 0.0f;
    const float sign = overStretching < 0.0f ? -1.0f : 1.0f;
    // The result approaches viewSize but never reaches it: with a view of 100, a stretch of 100
    // gives (1 - 1/1.55) * 100, about 35.5, and a stretch of 1000 gives about 84.6.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

/// A critically damped spring toward `target` (the usual game smoothing).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // True when the step reached or passed the target from the side it started on. Landing exactly
    // on the target with zero velocity keeps the spring from oscillating.
    if ((target - current > 0.0f) == (result > target))
    {
        result = target;
        velocity = dt > 0.0f ? (result - target) / dt : 0.0f;
    }
    return result;
}
} // namespace

RectTransform& ScrollRect::ViewRect() const
{
    if (RectTransform* v = m_Viewport.Get())
        return *v;
    return RequireRectTransform(*this);
}

void ScrollRect::EnsureLayoutHasRebuilt() const
{
    // A call made from inside a rebuild must not start another one, so it goes on with the layout
    // as it stands.
    if (LayoutRebuilder::HasDirty() && !LayoutRebuilder::IsRebuilding())
        LayoutRebuilder::RebuildDirty();
}

ScrollRect::Bounds ScrollRect::ContentBoundsInView() const
{
    const RectTransform* content = m_Content.Get();
    if (!content)
        return {};
    const RectTransform& view = ViewRect();
    // Start inverted, so the first corner replaces both limits. Taking all corners yields the
    // enclosing axis-aligned box even when the content is rotated against the view.
    Vec2 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (const Vec3& corner : content->GetWorldCorners())
    {
        const Vec2 p = view.InverseTransformPoint(corner).xy();
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    return {min, max};
}

void ScrollRect::UpdateBounds() const
{
    const RectTransform& view = ViewRect();
    view.SyncChain();
    const Rect r = view.GetRect();
    _viewBounds = {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
    const RectTransform* content = m_Content.Get();
    if (!content)
    {
        _contentBounds = {};
        return;
    }
    Bounds b = ContentBoundsInView();
    // A content smaller than the view behaves as if it filled it, placed by its pivot.
    Vec2 size = b.Size();
    Vec2 centre = b.Center();
    const Vec2 pivot = content->Pivot();
    const Vec2 excess = _viewBounds.Size() - size;
    for (int axis = 0; axis < 2; ++axis)
        if (At(excess, axis) > 0.0f)
        {
            // Moves the centre so that the padding goes to the side away from the pivot. View
            // 0..100, content 40..100, pivot 1: excess is 40, the centre goes from 70 to 50, and
            // the padded box is 0..100 with the top edge unmoved.
            At(centre, axis) -= At(excess, axis) * (At(pivot, axis) - 0.5f);
            At(size, axis) = At(_viewBounds.Size(), axis);
        }
    _contentBounds = {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns the correction that brings the content back over the view's edges if it were moved by
// `delta` from the cached bounds. View 0..100, content 0..300, delta 20: the left edge would sit
// at 20, so the x offset is -20. An axis that is switched off gives 0. UpdateBounds has made the
// content at least as large as the view, so beyond rounding only one edge per axis can show a gap.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const
{
    Vec2 offset;
    if (m_MovementType == MovementType::Unrestricted)
        return offset;
    Vec2 min = _contentBounds.min;
    Vec2 max = _contentBounds.max;
    if (m_Horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        const float maxOffset = _viewBounds.max.x - max.x;
        const float minOffset = _viewBounds.min.x - min.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (m_Vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        const float maxOffset = _viewBounds.max.y - max.y;
        const float minOffset = _viewBounds.min.y - min.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position)
{
    RectTransform* content = m_Content.Get();
    if (!content)
        return;
    const Vec2 current = content->AnchoredPosition();
    // An axis that is switched off keeps its current value, whatever the drag or the glide
    // computed for it.
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    if (!(position == current))
    {
        content->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

// Measures how far the view's lower edge has travelled through the hidden part. View 0..100 and
// content -150..150 give (0 + 150) / (300 - 100) = 0.75. Reading it can trigger a pending layout
// rebuild.
float ScrollRect::NormalizedOnAxis(int axis) const
{
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float contentSize = At(_contentBounds.Size(), axis);
    const float viewSize = At(_viewBounds.Size(), axis);
    // Nothing is hidden here, so the division would be by about zero; the answer is just one end
    // or the other.
    if (contentSize <= viewSize + 0.001f)
        return At(_viewBounds.min, axis) > At(_contentBounds.min, axis) ? 1.0f : 0.0f;
    return (At(_viewBounds.min, axis) - At(_contentBounds.min, axis)) / (contentSize - viewSize);
}

void ScrollRect::SetNormalizedOnAxis(float value, int axis)
{
    RectTransform* content = m_Content.Get();
    if (!content)
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float hidden = At(_contentBounds.Size(), axis) - At(_viewBounds.Size(), axis);
    // The inverse of NormalizedOnAxis: with 200 hidden, a value of 0.75 puts the content's lower
    // edge 150 below the view's. The value is not clamped, and an axis closed to dragging is still
    // moved.
    const float contentMin = At(_viewBounds.min, axis) - value * hidden;
    Vec2 position = content->AnchoredPosition();
    const float target = At(position, axis) + contentMin - At(_contentBounds.min, axis);
    if (std::fabs(At(position, axis) - target) > 0.01f)
    {
        At(position, axis) = target;
        content->SetAnchoredPosition(position);
        // Otherwise an earlier glide would carry the content away from the requested place.
        At(m_Velocity, axis) = 0.0f;
        UpdateBounds();
    }
}

Vec2 ScrollRect::NormalizedPosition() const
{
    return {NormalizedOnAxis(0), NormalizedOnAxis(1)};
}

void ScrollRect::SetNormalizedPosition(Vec2 value)
{
    SetNormalizedOnAxis(value.x, 0);
    SetNormalizedOnAxis(value.y, 1);
}

float ScrollRect::HorizontalNormalizedPosition() const
{
    return NormalizedOnAxis(0);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value)
{
    SetNormalizedOnAxis(value, 0);
}
float ScrollRect::VerticalNormalizedPosition() const
{
    return NormalizedOnAxis(1);
}
void ScrollRect::SetVerticalNormalizedPosition(float value)
{
    SetNormalizedOnAxis(value, 1);
}

void ScrollRect::OnInitializePotentialDrag(PointerEvent& event)
{
    if (event.button != PointerEvent::InputButton::Left)
        return;
    // Pressing on a gliding view stops it, even if no drag follows.
    m_Velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEvent& event)
{
    if (event.button != PointerEvent::InputButton::Left || !IsActiveAndEnabled() || !m_Content.Get())
        return;
    UpdateBounds();
    _pointerStartLocalCursor = {};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), event.position, nullptr,
                                                             _pointerStartLocalCursor);
    // OnDrag adds the whole pointer travel to this position instead of summing steps, so rounding
    // and edge corrections do not build up during a drag.
    _contentStartPosition = m_Content->AnchoredPosition();
    _dragging = true;
}

void ScrollRect::OnEndDrag(PointerEvent& event)
{
    if (event.button != PointerEvent::InputButton::Left)
        return;
    _dragging = false;
}

void ScrollRect::OnDrag(PointerEvent& event)
{
    if (!_dragging || event.button != PointerEvent::InputButton::Left || !IsActiveAndEnabled())
        return;
    RectTransform* content = m_Content.Get();
    if (!content)
        return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), event.position, nullptr, local))
        return;
    UpdateBounds();
    const Vec2 pointerDelta = local - _pointerStartLocalCursor;
    Vec2 position = _contentStartPosition + pointerDelta;
    // Keep inside the view; elastic lets it stretch a little past the edges.
    const Vec2 offset = CalculateOffset(position - content->AnchoredPosition());
    position += offset;
    if (m_MovementType == MovementType::Elastic)
    {
        // The offset has just put the content on the edge; subtracting the damped part lets it out
        // again. Dragged 100 too far in a view of 100, offset is -100 and the content ends about
        // 35.5 past the edge.
        if (offset.x != 0.0f)
            position.x -= RubberDelta(offset.x, _viewBounds.Size().x);
        if (offset.y != 0.0f)
            position.y -= RubberDelta(offset.y, _viewBounds.Size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::Start()
{
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // Takes the first snapshot, so the first LateUpdate notifies listeners only if something has
    // moved since.
    UpdatePrevData();
}

void ScrollRect::OnDisable()
{
    // Without this, a drag cut off by disabling would resume on enabling; now OnDrag ignores
    // events until a new OnBeginDrag.
    _dragging = false;
    m_Velocity = {};
}

void ScrollRect::UpdatePrevData()
{
    const RectTransform* content = m_Content.Get();
    _prevPosition = content ? content->AnchoredPosition() : Vec2{};
    _prevViewBounds = _viewBounds;
    _prevContentBounds = _contentBounds;
    _hasPrev = true;
}

void ScrollRect::LateUpdate(float /*dt*/)
{
    RectTransform* content = m_Content.Get();
    if (!content)
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float dt = Time::UnscaledDeltaTime();
    const Vec2 offset = CalculateOffset({});
    if (!_dragging && (!(offset == Vec2{}) || !(m_Velocity == Vec2{})) && dt > 0.0f)
    {
        Vec2 position = content->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis)
        {
            if (m_MovementType == MovementType::Elastic && At(offset, axis) != 0.0f)
            {
                float speed = At(m_Velocity, axis);
                // The spring aims at the edge, which lies `offset` away from the current position,
                // and starts from the glide's own speed.
                At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis),
                                                speed, m_Elasticity, dt);
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                At(m_Velocity, axis) = speed;
            }
            else if (m_Inertia)
            {
                // Raising the rate to the power dt makes the slowdown independent of frame rate:
                // at 0.135, a speed of 1000 is 135 after one second, however many frames that
                // took.
                At(m_Velocity, axis) *= std::pow(m_DecelerationRate, dt);
                if (std::fabs(At(m_Velocity, axis)) < 1.0f)
                    At(m_Velocity, axis) = 0.0f;
                At(position, axis) += At(m_Velocity, axis) * dt;
            }
            else
            {
                At(m_Velocity, axis) = 0.0f;
            }
        }
        // The content has not been moved yet, so the cached bounds still match its current
        // position and the planned step can be corrected before it is applied.
        if (m_MovementType == MovementType::Clamped)
            position += CalculateOffset(position - content->AnchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (_dragging && m_Inertia && dt > 0.0f)
    {
        const Vec2 newVelocity = (content->AnchoredPosition() - _prevPosition) / dt;
        // Blends towards the latest speed to smooth out jitter: a frame of 0.016 s takes 16% of
        // the new value, one of 0.1 s or longer takes all of it.
        m_Velocity = Vec2::Lerp(m_Velocity, newVelocity, std::min(1.0f, dt * 10.0f));
    }
    if (!_hasPrev || !(_viewBounds == _prevViewBounds) || !(_contentBounds == _prevContentBounds) ||
        !(content->AnchoredPosition() == _prevPosition))
    {
        onValueChanged.Invoke(NormalizedPosition());
        // Taken after the listeners ran, so a move they make through the normalised setters is not
        // reported again next frame.
        UpdatePrevData();
    }
}

void ScrollRect::RemapReferences(ReferenceMap& map)
{
    // Both handles the class holds pass through the map; another handle member would need its own
    // line here.
    map.Remap(m_Content);
    map.Remap(m_Viewport);
}

} // namespace engine
