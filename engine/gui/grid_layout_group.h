/** @file
 * `GridLayoutGroup`: children in cells of one size, filled row by row (or column by column)
 * from a start corner, with an optional fixed number of columns or rows.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/gui/layout_group.h"

namespace engine
{

// In flexible mode CalculateLayoutInputVertical reads the rectangle's current width, so the width
// must be settled before it runs.
class GridLayoutGroup : public LayoutGroup
{
public:
    // The numbers carry meaning: placement takes value % 2 as the right side and value / 2 as the
    // lower side, so they must not be reordered.
    enum class Corner
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    // The direction in which one line fills up before the next begins: Horizontal fills rows,
    // Vertical fills columns.
    enum class Axis
    {
        Horizontal = 0,
        Vertical = 1,
    };
    // Flexible derives the cells per line from the space available. The fixed modes take one
    // dimension from m_ConstraintCount and work out the other from the number of children.
    enum class Constraint
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };

    Corner StartCorner() const { return m_StartCorner; }
    void SetStartCorner(Corner v) { SetProperty(m_StartCorner, v); }
    Axis StartAxis() const { return m_StartAxis; }
    void SetStartAxis(Axis v) { SetProperty(m_StartAxis, v); }
    Vec2 CellSize() const { return m_CellSize; }
    void SetCellSize(Vec2 v) { SetProperty(m_CellSize, v); }
    Vec2 Spacing() const { return m_Spacing; }
    void SetSpacing(Vec2 v) { SetProperty(m_Spacing, v); }
    Constraint GetConstraint() const { return m_Constraint; }
    void SetConstraint(Constraint v) { SetProperty(m_Constraint, v); }
    int ConstraintCount() const { return m_ConstraintCount; }
    /// At least 1.
    void SetConstraintCount(int v) { SetProperty(m_ConstraintCount, v < 1 ? 1 : v); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

private:
    void SetCellsAlongAxis(int axis);

    Corner m_StartCorner = Corner::UpperLeft;
    Axis m_StartAxis = Axis::Horizontal;
    Vec2 m_CellSize{100.0f, 100.0f};
    Vec2 m_Spacing{};
    Constraint m_Constraint = Constraint::Flexible;
    // Has no effect in Flexible mode. The fixed modes divide by it, so it must not be 0.
    int m_ConstraintCount = 2;
};

} // namespace engine
