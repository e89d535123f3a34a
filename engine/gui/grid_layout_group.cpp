/*
 * Places children in equal cells on a grid. The width step runs the base class step, then reports
 * the widths of the minimum and preferred column counts. The height step reports the rows needed,
 * which in a flexible grid depend on the width the rectangle has by then. The horizontal layout
 * pass sets only anchors and sizes; the vertical pass places the cells along both axes.
 */
#include "engine/gui/grid_layout_group.h"

#include "engine/gui/rect_transform.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine
{
namespace
{
int CeilToInt(float v)
{
    return static_cast<int>(std::ceil(v));
}
int FloorToInt(float v)
{
    return static_cast<int>(std::floor(v));
}
} // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(RectChildren().size());
    int minColumns = 0;
    int preferredColumns = 0;
    switch (m_Constraint)
    {
    case Constraint::FixedColumnCount:
        minColumns = preferredColumns = m_ConstraintCount;
        break;
    case Constraint::FixedRowCount:
        // Taking off 0.001 keeps float error from rounding an exact division up: 6 children in 3
        // rows give 1.999 and so 2 columns, while 7 give 2.332 and so 3.
        minColumns = preferredColumns = CeilToInt(static_cast<float>(count) / m_ConstraintCount - 0.001f);
        break;
    case Constraint::Flexible:
        minColumns = 1;
        // Aims at a roughly square block: 10 children have a root of 3.16, so 4 columns.
        preferredColumns = CeilToInt(std::sqrt(static_cast<float>(count)));
        break;
    }
    const float padding = static_cast<float>(m_Padding.Horizontal());
    // A row of n cells has n - 1 gaps, so one spacing comes off again: 3 columns of 100 with
    // spacing 10 take 330 - 10 = 320, plus padding.
    SetLayoutInputForAxis(padding + (m_CellSize.x + m_Spacing.x) * minColumns - m_Spacing.x,
                          padding + (m_CellSize.x + m_Spacing.x) * preferredColumns - m_Spacing.x, -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int count = static_cast<int>(RectChildren().size());
    int minRows = 0;
    switch (m_Constraint)
    {
    case Constraint::FixedColumnCount:
        minRows = CeilToInt(static_cast<float>(count) / m_ConstraintCount - 0.001f);
        break;
    case Constraint::FixedRowCount:
        minRows = m_ConstraintCount;
        break;
    case Constraint::Flexible:
    {
        const float width = GetRectTransform().Size().x;
        // One spacing is added to the width because the last cell needs no gap after it: 320 wide
        // with cells of 100 and spacing 10 gives 330 / 110 = 3 columns. The lower limit of 1 keeps
        // the division below valid.
        const int cellsX = std::max(1, FloorToInt((width - m_Padding.Horizontal() + m_Spacing.x + 0.001f) /
                                                  (m_CellSize.x + m_Spacing.x)));
        minRows = CeilToInt(static_cast<float>(count) / cellsX);
        break;
    }
    }
    const float space = m_Padding.Vertical() + (m_CellSize.y + m_Spacing.y) * minRows - m_Spacing.y;
    SetLayoutInputForAxis(space, space, -1.0f, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis)
{
    const auto& children = RectChildren();
    const int count = static_cast<int>(children.size());
    if (axis == 0)
    {
        // Sizes and anchors first; positions in the vertical step, when both are known.
        for (RectTransform* child : children)
        {
            child->SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
            child->SetSizeDelta(m_CellSize);
        }
        return;
    }
    const Vec2 size = GetRectTransform().Size();
    int cellsX = 1;
    int cellsY = 1;
    if (m_Constraint == Constraint::FixedColumnCount)
    {
        cellsX = m_ConstraintCount;
        // Rounds up in whole numbers: 7 children in 3 columns give 2 full rows and 1 more for the
        // remainder.
        if (count > cellsX)
            cellsY = count / cellsX + (count % cellsX > 0 ? 1 : 0);
    }
    else if (m_Constraint == Constraint::FixedRowCount)
    {
        cellsY = m_ConstraintCount;
        if (count > cellsY)
            cellsX = count / cellsY + (count % cellsY > 0 ? 1 : 0);
    }
    else
    {
        // Cells without a positive step would make the division meaningless, so their number is
        // unlimited here; the clamps below bring it down to what the children need.
        cellsX = m_CellSize.x + m_Spacing.x <= 0.0f
                     ? INT_MAX
                     : std::max(1, FloorToInt((size.x - m_Padding.Horizontal() + m_Spacing.x + 0.001f) /
                                              (m_CellSize.x + m_Spacing.x)));
        cellsY = m_CellSize.y + m_Spacing.y <= 0.0f
                     ? INT_MAX
                     : std::max(1, FloorToInt((size.y - m_Padding.Vertical() + m_Spacing.y + 0.001f) /
                                              (m_CellSize.y + m_Spacing.y)));
    }
    // Splits the corner's number into a right flag and a lower flag: LowerRight is 3, which gives
    // 1 and 1.
    const int cornerX = static_cast<int>(m_StartCorner) % 2;
    const int cornerY = static_cast<int>(m_StartCorner) / 2;
    int perLine, usedX, usedY;
    if (m_StartAxis == Axis::Horizontal)
    {
        perLine = cellsX;
        // Counts the cells really occupied, so that alignment moves the filled block and not the
        // empty grid: 2 children where 5 columns fit use 2.
        usedX = std::clamp(cellsX, 1, std::max(1, count));
        usedY = std::clamp(cellsY, 1, std::max(1, CeilToInt(static_cast<float>(count) / perLine)));
    }
    else
    {
        perLine = cellsY;
        usedY = std::clamp(cellsY, 1, std::max(1, count));
        usedX = std::clamp(cellsX, 1, std::max(1, CeilToInt(static_cast<float>(count) / perLine)));
    }
    const Vec2 required{usedX * m_CellSize.x + (usedX - 1) * m_Spacing.x,
                        usedY * m_CellSize.y + (usedY - 1) * m_Spacing.y};
    const Vec2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < count; ++i)
    {
        // With 3 cells per line, child 3 lands at x 0, y 1. From a right-hand corner x is mirrored
        // within the used columns, so it becomes 3 - 1 - 0 = 2.
        int x = m_StartAxis == Axis::Horizontal ? i % perLine : i / perLine;
        int y = m_StartAxis == Axis::Horizontal ? i / perLine : i % perLine;
        if (cornerX == 1)
            x = usedX - 1 - x;
        if (cornerY == 1)
            y = usedY - 1 - y;
        SetChildAlongAxis(*children[static_cast<std::size_t>(i)], 0,
                          start.x + (m_CellSize.x + m_Spacing.x) * x, m_CellSize.x);
        SetChildAlongAxis(*children[static_cast<std::size_t>(i)], 1,
                          start.y + (m_CellSize.y + m_Spacing.y) * y, m_CellSize.y);
    }
}

} // namespace engine
