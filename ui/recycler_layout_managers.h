/** @file
 * The recycler view's two layout managers. Both run in the toolkit's layout pass, measure and
 * place the items with pooled views from the recycler (one per view type) and write every
 * item's rectangle into the recycler's list; without a recycler they lay out their own active
 * children like an ordinary layout group.
 *
 *   - `LinearLayoutManager`: a vertical or horizontal list with spacing, size control and
 *     force-expand per axis; it supports the animated move of an item.
 *   - `GridLayoutManager`: fixed-size cells with a start corner, a start axis, an optional
 *     zig-zag order and a column or row constraint. It scrolls vertically with start axis
 *     `Horizontal` and a fixed column count, horizontally with `Vertical` and a fixed row count.
 */
#pragma once

#include "engine/gui/grid_layout_group.h"
#include "ui/recycler_view.h"

#include <tuple>

namespace ui
{

class LinearLayoutManager : public LayoutManager
{
public:
    float spacing() const { return m_Spacing; }
    void SetSpacing(float v) { SetProperty(m_Spacing, v); }
    bool vertical() const { return m_Vertical; }
    void SetVertical(bool v) { SetProperty(m_Vertical, v); }
    bool childForceExpandWidth() const { return m_ChildForceExpandWidth; }
    void SetChildForceExpandWidth(bool v) { SetProperty(m_ChildForceExpandWidth, v); }
    bool childForceExpandHeight() const { return m_ChildForceExpandHeight; }
    void SetChildForceExpandHeight(bool v) { SetProperty(m_ChildForceExpandHeight, v); }
    bool childControlWidth() const { return m_ChildControlWidth; }
    void SetChildControlWidth(bool v) { SetProperty(m_ChildControlWidth, v); }
    bool childControlHeight() const { return m_ChildControlHeight; }
    void SetChildControlHeight(bool v) { SetProperty(m_ChildControlHeight, v); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    bool MovingItemSupported() const override { return true; }
    engine::Rect UpdateMovingItemRects(int srcIndex, int dstIndex, float movingProgress,
                                       const std::vector<engine::Rect>& rects,
                                       std::vector<engine::Rect>& outRects) const override;

    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);
    /// (min, preferred, flexible) of one view on `axis`.
    static std::tuple<float, float, float> GetChildSizes(const engine::RectTransform& child, int axis,
                                                         bool controlSize, bool childForceExpand);

    float m_Spacing = 0.0f;
    bool m_Vertical = true;
    bool m_ChildForceExpandWidth = true;
    bool m_ChildForceExpandHeight = true;
    bool m_ChildControlWidth = true;
    bool m_ChildControlHeight = true;

private:
    bool ControlSize(int axis) const { return axis == 0 ? m_ChildControlWidth : m_ChildControlHeight; }
    bool ForceExpand(int axis) const
    {
        return axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    }
};

class GridLayoutManager : public LayoutManager
{
public:
    // The same choices as the UI toolkit's grid layout.
    using Corner = engine::GridLayoutGroup::Corner;
    using Axis = engine::GridLayoutGroup::Axis;
    using Constraint = engine::GridLayoutGroup::Constraint;

    Corner startCorner() const { return m_StartCorner; }
    void SetStartCorner(Corner v) { SetProperty(m_StartCorner, v); }
    Axis startAxis() const { return m_StartAxis; }
    void SetStartAxis(Axis v) { SetProperty(m_StartAxis, v); }
    bool zigZag() const { return m_ZigZag; }
    void SetZigZag(bool v) { SetProperty(m_ZigZag, v); }
    engine::Vec2 cellSize() const { return m_CellSize; }
    void SetCellSize(engine::Vec2 v) { SetProperty(m_CellSize, v); }
    engine::Vec2 spacing() const { return m_Spacing; }
    void SetSpacing(engine::Vec2 v) { SetProperty(m_Spacing, v); }
    Constraint constraint() const { return m_Constraint; }
    void SetConstraint(Constraint v) { SetProperty(m_Constraint, v); }
    int constraintCount() const { return m_ConstraintCount; }
    void SetConstraintCount(int v) { SetProperty(m_ConstraintCount, std::max(1, v)); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    bool InversedX() const override;
    bool InversedY() const override;
    bool CanScroll(bool vertical) const override;

    void SetCellsAlongAxis(int axis);
    int GetChildCount() const { return ItemCount(); }

    Corner m_StartCorner = Corner::UpperLeft;
    Axis m_StartAxis = Axis::Horizontal;
    bool m_ZigZag = false;
    engine::Vec2 m_CellSize{100, 100};
    engine::Vec2 m_Spacing{0, 0};
    Constraint m_Constraint = Constraint::Flexible;
    int m_ConstraintCount = 2;
};

/// The scene set-up of a recycler view: a clipped scroll view of `size` under `parent`
/// (scrolling along one axis), its content (anchored to the start edge, pivot at the top-left)
/// and beside it the object "LayoutManager" that carries a `LM`, sized by a content size fitter
/// along the scrolling axis; the view sits on the scroll view's object.
struct RecyclerSetup
{
    RecyclerView* view = nullptr;
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    LayoutManager* layoutManager = nullptr;
};

RecyclerSetup CreateRecyclerScroll(engine::SceneObject& parent, const std::string& name, engine::Vec2 size,
                                   bool vertical, LayoutManager& (*addLayoutManager)(engine::SceneObject&));

template <class LM>
LayoutManager& AddLayoutManager(engine::SceneObject& object)
{
    return object.AddComponent<LM>();
}

} // namespace ui
