/** @file
 * `RectTransform`: the transform of a UI object. Besides the position, rotation and scale of
 * a plain transform it has a rectangle placed relative to the parent's rectangle by anchors
 * (fractions of the parent's rectangle), a pivot (a fraction of its own rectangle), an anchored
 * position (the pivot's offset from the anchor reference point) and a size delta (its size
 * minus the distance between the anchors).
 *
 * The anchors, pivot, anchored position and size delta are the truth; the local position that
 * the plain transform carries is written from them whenever they or the parent's rectangle
 * change. A local position set directly through the plain transform is taken back into the
 * anchored position at the next use, so both ways of moving a UI object work.
 *
 * UI objects are made with `CreateUIObject`, which replaces the plain transform.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

#include <array>
#include <string>

namespace engine
{

class SceneObject;

class RectTransform : public Transform
{
public:
    enum class Edge
    {
        Left,
        Right,
        Top,
        Bottom,
    };
    enum class Axis
    {
        Horizontal = 0,
        Vertical = 1,
    };

    RectTransform() = default;
    RectTransform(const RectTransform&) = default;

    Vec2 AnchorMin() const { return _anchorMin; }
    void SetAnchorMin(Vec2 v);
    Vec2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMax(Vec2 v);
    /// Both anchors at once.
    void SetAnchors(Vec2 min, Vec2 max);
    Vec2 Pivot() const { return _pivot; }
    /// Moves the pivot; the anchored position is kept, so the rectangle moves.
    void SetPivot(Vec2 v);
    /// The pivot's offset from the anchor reference point, in the parent's local units.
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 v);
    /// The size minus the distance between the anchors (the size itself when the anchors meet).
    Vec2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vec2 v);
    /// The lower-left corner relative to the lower-left anchor.
    Vec2 OffsetMin() const;
    void SetOffsetMin(Vec2 v);
    /// The upper-right corner relative to the upper-right anchor.
    Vec2 OffsetMax() const;
    void SetOffsetMax(Vec2 v);

    /// The rectangle in this object's local space (its pivot at the origin).
    engine::Rect GetRect() const;
    Vec2 Size() const;
    /// Sets the size along `axis`, keeping the anchors (the size delta changes).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Puts both anchors on `edge` of the parent and places the rectangle `inset` units from it
    /// with `size` along that axis (what layout groups do with their children).
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    /// Corners in local space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vec3, 4> GetLocalCorners() const;
    /// The same corners in world space (screen pixels for an overlay canvas).
    std::array<Vec3, 4> GetWorldCorners() const;

    /// The parent's rect transform, or nullptr under a plain transform or at a root.
    RectTransform* ParentRect() const;

    /// Brings the local position up to date with the rectangle (after a reparent, or a
    /// position set through the plain transform), here and in the whole subtree below.
    void Refresh();
    /// The same for this object only: takes a local position written from outside back into
    /// the anchored position, and rewrites it after a change of parent. Cheap when nothing
    /// changed; the canvas walks call it top-down on every object.
    void Sync() const;
    /// Syncs the ancestors from the top down, then this one: the world position is current.
    void SyncChain() const;

private:
    template <class Fn>
    void Change(bool resizes, Fn&& fn);
    void SyncDescendants() const;
    void WriteSubtree();
    void WriteLocalPosition();
    Vec2 AnchorReference() const;

    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _anchoredPosition{};
    Vec2 _sizeDelta{100.0f, 100.0f};
    Vec2 _pivot{0.5f, 0.5f};

    // What was last written into the plain transform, to notice writes from outside.
    Vec3 _written{};
    ObjectId _writtenParent{};
    bool _hasWritten = false;
};

/// A new active UI object (with a rect transform) under `parent`, or at the root of the scene.
SceneObject& CreateUIObject(std::string name, SceneObject* parent = nullptr);
/// The object's rect transform, or nullptr when it has a plain transform.
RectTransform* GetRectTransform(const SceneObject& object);
/// The rect transform of a UI component's object; throws std::logic_error when the object has
/// a plain transform (it was not made with `CreateUIObject`).
RectTransform& RequireRectTransform(const Component& component);

} // namespace engine
