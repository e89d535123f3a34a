/*
 * Computes a UI rectangle from anchors, pivot and size delta, and keeps the plain transform's
 * local position in step with it. Setters go through Change, which first adopts outside moves,
 * then alters the fields, rewrites positions and reports to the layout rebuilder. Sync detects
 * outside moves and new parents by comparing with what WriteLocalPosition last stored. Sizes are
 * never cached: Size works them out up the parent chain on every call.
 */
#include "engine/gui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/gui/layout_rebuilder.h"

#include <stdexcept>

namespace engine
{
namespace
{
float& At(Vec2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

// A root gives the default id, so moving to or from the root also counts as a change of parent.
ObjectId ParentId(const Transform& t)
{
    const SceneObject* parent = t.GetObject().Parent();
    return parent ? parent->Id() : ObjectId{};
}
} // namespace

SceneObject& CreateUIObject(std::string name, SceneObject* parent)
{
    SceneObject& object = SceneObject::Create(std::move(name), parent);
    // Writes the first local position at once, so the plain transform is right before anyone reads
    // it.
    object.ReplaceTransform<RectTransform>().Refresh();
    return object;
}

RectTransform* GetRectTransform(const SceneObject& object)
{
    return dynamic_cast<RectTransform*>(&object.GetTransform());
}

RectTransform& RequireRectTransform(const Component& component)
{
    if (auto* rect = dynamic_cast<RectTransform*>(&component.GetTransform()))
        return *rect;
    throw std::logic_error(component.TypeName() + " on \"" + component.GetObject().Name() +
                           "\" needs a rect transform (make UI objects with CreateUIObject)");
}

RectTransform* RectTransform::ParentRect() const
{
    const SceneObject* parent = GetObject().Parent();
    return parent ? GetRectTransform(*parent) : nullptr;
}

// Keeping the plain transform in step ------------------------------------------------------

Vec2 RectTransform::AnchorReference() const
{
    const RectTransform* parent = ParentRect();
    if (!parent)
        return {};
    const Vec2 parentSize = parent->Size();
    const Vec2 parentMin = -Vec2::Scale(parent->_pivot, parentSize);
    return parentMin + Vec2::Scale(parentSize, _anchorMin + Vec2::Scale(_anchorMax - _anchorMin, _pivot));
}

void RectTransform::WriteLocalPosition()
{
    const Vec2 xy = AnchorReference() + _anchoredPosition;
    // The rectangle decides only x and y; z stays as it was set.
    const Vec3 local{xy.x, xy.y, LocalPosition().z};
    SetLocalPosition(local);
    // Sync compares against these, so they must change together with every write, or our own write
    // would look like an outside move.
    _written = local;
    _writtenParent = ParentId(*this);
    _hasWritten = true;
}

void RectTransform::WriteSubtree()
{
    WriteLocalPosition();
    const SceneObject& object = GetObject();
    for (int i = 0; i < object.ChildCount(); ++i)
        if (RectTransform* child = GetRectTransform(*object.Child(i)))
            child->WriteSubtree();
}

// Const so that getters can call it, yet it may update the anchored position and rewrite the
// subtree. Before the first write there is nothing to compare with, so the fields win over the
// local position.
void RectTransform::Sync() const
{
    auto* self = const_cast<RectTransform*>(this);
    const Vec3 local = LocalPosition();
    const bool moved = _hasWritten && !(local == _written);
    const bool reparented = _writtenParent != ParentId(*this);
    if (_hasWritten && !moved && !reparented)
        return;
    if (moved)
    {
        // Moved through the plain transform (or reparented keeping the world position).
        self->_anchoredPosition = local.xy() - AnchorReference();
    }
    // A new parent may change this rectangle's size, so the subtree is rewritten.
    self->WriteSubtree();
}

void RectTransform::SyncDescendants() const
{
    const SceneObject& object = GetObject();
    for (int i = 0; i < object.ChildCount(); ++i)
        if (const RectTransform* child = GetRectTransform(*object.Child(i)))
        {
            // The child comes before its own children, since its rewrite also repositions them.
            child->Sync();
            child->SyncDescendants();
        }
}

void RectTransform::Refresh()
{
    Sync();
    SyncDescendants();
}

// Every setter's edit runs in here as `fn`. The order matters: outside moves are adopted against
// the old rectangle, the old size is taken, and only then do the fields change. Without `resizes`
// the children are left alone, as their local positions are relative to this object.
template <class Fn>
void RectTransform::Change(bool resizes, Fn&& fn)
{
    Sync();
    if (resizes)
        SyncDescendants(); // children adopt outside moves while the old rectangle holds
    const Vec2 oldSize = Size();
    fn();
    if (resizes)
        WriteSubtree();
    else
        WriteLocalPosition();
    LayoutRebuilder::OnRectTransformChanged(*this, !(Size() == oldSize));
}

// Properties -------------------------------------------------------------------------------

void RectTransform::SetAnchorMin(Vec2 v)
{
    if (!(v == _anchorMin))
        Change(true, [&] { _anchorMin = v; });
}

void RectTransform::SetAnchorMax(Vec2 v)
{
    if (!(v == _anchorMax))
        Change(true, [&] { _anchorMax = v; });
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max)
{
    if (!(min == _anchorMin) || !(max == _anchorMax))
        Change(true,
               [&]
               {
                   _anchorMin = min;
                   _anchorMax = max;
               });
}

void RectTransform::SetPivot(Vec2 v)
{
    if (!(v == _pivot))
        Change(true, [&] { _pivot = v; });
}

Vec2 RectTransform::AnchoredPosition() const
{
    Sync();
    return _anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vec2 v)
{
    // Synced before the comparison: after an outside move the stored value may equal `v` although
    // the object is elsewhere.
    Sync();
    if (!(v == _anchoredPosition))
        Change(false, [&] { _anchoredPosition = v; });
}

void RectTransform::SetSizeDelta(Vec2 v)
{
    if (!(v == _sizeDelta))
        Change(true, [&] { _sizeDelta = v; });
}

Vec2 RectTransform::OffsetMin() const
{
    Sync();
    return _anchoredPosition - Vec2::Scale(_sizeDelta, _pivot);
}

// Moves the lower-left corner and keeps the upper-right one. With pivot 0.5, position 0 and size
// delta 100, going from -50 to -30 gives size delta 80 and position 10, so the far offset stays
// 50.
void RectTransform::SetOffsetMin(Vec2 v)
{
    const Vec2 offset = v - OffsetMin();
    if (offset == Vec2{})
        return;
    Change(true,
           [&]
           {
               _sizeDelta -= offset;
               _anchoredPosition += Vec2::Scale(offset, Vec2{1.0f, 1.0f} - _pivot);
           });
}

Vec2 RectTransform::OffsetMax() const
{
    Sync();
    return _anchoredPosition + Vec2::Scale(_sizeDelta, Vec2{1.0f, 1.0f} - _pivot);
}

// The mirror case: the lower-left corner stays, so the position shifts by the pivot's share of the
// growth.
void RectTransform::SetOffsetMax(Vec2 v)
{
    const Vec2 offset = v - OffsetMax();
    if (offset == Vec2{})
        return;
    Change(true,
           [&]
           {
               _sizeDelta += offset;
               _anchoredPosition += Vec2::Scale(offset, _pivot);
           });
}

// Recurses up to the first parent without a rect transform, which counts as size zero. Under a 200
// wide parent, anchors 0.25 to 0.75 and a size delta of 10 give 110.
Vec2 RectTransform::Size() const
{
    const RectTransform* parent = ParentRect();
    const Vec2 parentSize = parent ? parent->Size() : Vec2{};
    return Vec2::Scale(parentSize, _anchorMax - _anchorMin) + _sizeDelta;
}

engine::Rect RectTransform::GetRect() const
{
    const Vec2 size = Size();
    const Vec2 min = -Vec2::Scale(_pivot, size);
    return {min.x, min.y, size.x, size.y};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const int a = static_cast<int>(axis);
    const RectTransform* parent = ParentRect();
    Vec2 parentSize = parent ? parent->Size() : Vec2{};
    Vec2 span = _anchorMax - _anchorMin;
    Vec2 delta = _sizeDelta;
    // Solves Size for the delta: size 150 with anchors 0 to 1 in a 200 wide parent needs -50.
    At(delta, a) = size - At(parentSize, a) * At(span, a);
    SetSizeDelta(delta);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    // The position is copied whole below, so an outside move on the other axis must be adopted
    // first.
    Sync();
    Vec2 anchorMin = _anchorMin;
    Vec2 anchorMax = _anchorMax;
    Vec2 sizeDelta = _sizeDelta;
    Vec2 position = _anchoredPosition;
    Vec2 pivot = _pivot;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    At(anchorMin, axis) = anchor;
    At(anchorMax, axis) = anchor;
    At(sizeDelta, axis) = size;
    // The position is that of the pivot, not of the edge. With inset 10, size 100 and pivot 0.5 it
    // is 60 from the left edge and -60 from the right.
    At(position, axis) = fromEnd ? -inset - size * (1.0f - At(pivot, axis)) : inset + size * At(pivot, axis);
    if (anchorMin == _anchorMin && anchorMax == _anchorMax && sizeDelta == _sizeDelta &&
        position == _anchoredPosition)
        return;
    Change(true,
           [&]
           {
               _anchorMin = anchorMin;
               _anchorMax = anchorMax;
               _sizeDelta = sizeDelta;
               _anchoredPosition = position;
           });
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const
{
    const engine::Rect r = GetRect();
    return {Vec3{r.xMin(), r.yMin()}, Vec3{r.xMin(), r.yMax()}, Vec3{r.xMax(), r.yMax()},
            Vec3{r.xMax(), r.yMin()}};
}

// Parents go first because a parent's Sync may rewrite this object's local position.
void RectTransform::SyncChain() const
{
    if (const RectTransform* parent = ParentRect())
        parent->SyncChain();
    Sync();
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const
{
    // A world position depends on every ancestor's local position, so this object's own Sync would
    // not be enough.
    SyncChain();
    std::array<Vec3, 4> corners = GetLocalCorners();
    for (Vec3& c : corners)
        c = TransformPoint(c);
    return corners;
}

} // namespace engine
