/*
 * Measures and places the items of a recycler view, as a line or as a grid of equal cells, and
 * builds the scene objects such a view needs. Where views are needed, each loop step takes one
 * with BeginItem, measures or places it, and gives it back with EndItem, so no view is kept from
 * one item to the next. The linear set steps read totals stored by the calculate steps, so each
 * axis must be calculated first. The linear manager settles one axis at a time; the grid sizes its
 * cells in the horizontal set step and finds both coordinates in the vertical one, which ends with
 * OnLayoutEnd.
 */
#include "ui/recycler_layout_managers.h"

#include "engine/core/debug_log.h"
#include "engine/gui/content_size_fitter.h"
#include "engine/gui/image.h"
#include "engine/gui/layout_utility.h"
#include "engine/gui/mask.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/scroll_rect.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ui
{

using namespace engine;

namespace
{
// Axis 0 is horizontal and axis 1 vertical, here and in all the code below.
float PaddingSum(const RectOffset& padding, int axis)
{
    return static_cast<float>(axis == 0 ? padding.Horizontal() : padding.Vertical());
}

float PaddingStart(const RectOffset& padding, int axis)
{
    return static_cast<float>(axis == 0 ? padding.left : padding.top);
}

float OwnSize(const RectTransform& rect, int axis)
{
    const Vec2 size = rect.Size();
    return axis == 0 ? size.x : size.y;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

// [SECTION] Linear

std::tuple<float, float, float> LinearLayoutManager::GetChildSizes(const RectTransform& child, int axis,
                                                                   bool controlSize, bool childForceExpand)
{
    float min = 0;
    float preferred = 0;
    float flexible = 0;
    // Without size control the view's own size is both minimum and preferred, so the list can
    // neither shrink nor stretch the view itself.
    if (controlSize)
    {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    else
    {
        min = preferred = OwnSize(child, axis);
    }
    // Force-expand only raises the share of spare room to at least 1: a flexible size of 0 becomes
    // 1, while 3 stays 3.
    if (childForceExpand)
        flexible = std::max(flexible, 1.0f);
    return {min, preferred, flexible};
}

// Sums the items along the list's direction and takes the largest one across it, padding included
// in both cases. The totals stored here are what SetChildrenAlongAxis later divides the real size
// by.
void LinearLayoutManager::CalcAlongAxis(int axis, bool isVertical)
{
    const float p = PaddingSum(m_Padding, axis);
    float totalMin = p;
    float totalPreferred = p;
    float totalFlexible = 0;
    // True when the axis runs across the list: a vertical list on axis 0, or a horizontal list on
    // axis 1.
    const bool cross = isVertical != (axis == 1);
    const int n = ItemCount();
    for (int i = 0; i < n; ++i)
    {
        ItemView item = BeginItem(i);
        if (item.rect)
        {
            const auto [min, preferred, flexible] =
                GetChildSizes(*item.rect, axis, ControlSize(axis), ForceExpand(axis));
            if (cross)
            {
                totalMin = std::max(totalMin, min + p);
                totalPreferred = std::max(totalPreferred, preferred + p);
                totalFlexible = std::max(totalFlexible, flexible);
            }
            else
            {
                totalMin += min + m_Spacing;
                totalPreferred += preferred + m_Spacing;
                totalFlexible += flexible;
            }
        }
        EndItem(item);
    }
    // The loop added a gap after each item, but the last one has none: three items of 50 with
    // spacing 10 make 170, not 180. An empty list added no gap, so its total stays the bare
    // padding.
    if (!cross && n > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // An item may report a preferred size below its minimum; raising the total keeps preferred
    // minus minimum from going negative in the set step.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void LinearLayoutManager::SetChildrenAlongAxis(int axis, bool isVertical)
{
    const float size = OwnSize(GetRectTransform(), axis);
    const float a = GetAlignmentOnAxis(axis);
    const float p = PaddingSum(m_Padding, axis);
    const bool control = ControlSize(axis);
    const bool cross = isVertical != (axis == 1);
    const int n = ItemCount();

    // Puts a view into its slot of length `required`. A controlled view fills the slot; any other
    // keeps its size and is aligned inside it, so a view of 60 in a slot of 100 with alignment 0.5
    // starts 20 after `pos`. In that case Save gets -1 in place of a length.
    const auto place = [&](int i, RectTransform& child, float pos, float required)
    {
        if (control)
        {
            SetChildAlongAxis(child, axis, pos, required);
            Save(i, axis, pos, required, child);
        }
        else
        {
            const float offset = pos + (required - OwnSize(child, axis)) * a;
            SetChildAlongAxis(child, axis, offset);
            Save(i, axis, offset, -1, child);
        }
    };

    if (cross)
    {
        const float inner = size - p;
        for (int i = 0; i < n; ++i)
        {
            ItemView item = BeginItem(i);
            if (item.rect)
            {
                const auto [min, preferred, flexible] =
                    GetChildSizes(*item.rect, axis, control, ForceExpand(axis));
                // A flexible item fills the inner size, a rigid one stops at its preferred size,
                // and neither goes below its minimum. With size 200, padding 20, minimum 50 and
                // preferred 120, the result is 180 when flexible and 120 when not. The inner max
                // keeps the upper bound from falling below the lower one, which std::clamp
                // requires.
                const float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
                place(i, *item.rect, GetStartOffset(axis, required), required);
            }
            EndItem(item);
        }
        return;
    }

    // These totals come from CalcAlongAxis and must match the current items, or the shares below
    // do not add up to the available size.
    const float totalMin = GetTotalMinSize(axis);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    float pos = PaddingStart(m_Padding, axis);
    // With room to spare and no item to take it, the whole block is aligned instead. The padding
    // is taken off because GetStartOffset is given the length of the items alone, as in the cross
    // case.
    if (totalFlexible == 0 && size > totalPreferred)
        pos = GetStartOffset(axis, totalPreferred - p);
    // How far the items grow from minimum to preferred: totals of 100 and 300 in a size of 200
    // give 0.5, so an item with 20 and 60 gets 40. Equal totals would divide by zero, hence the
    // separate case.
    const float t =
        totalMin == totalPreferred ? 0.0f : Clamp01((size - totalMin) / (totalPreferred - totalMin));
    // Room beyond the preferred total, per unit of flexible size: 100 spare over a total of 2
    // gives 50, so an item with flexible 1 grows by 50.
    const float extra =
        size > totalPreferred && totalFlexible > 0 ? (size - totalPreferred) / totalFlexible : 0.0f;
    for (int i = 0; i < n; ++i)
    {
        ItemView item = BeginItem(i);
        if (item.rect)
        {
            const auto [min, preferred, flexible] =
                GetChildSizes(*item.rect, axis, control, ForceExpand(axis));
            const float s = min + (preferred - min) * t + flexible * extra;
            place(i, *item.rect, pos, s);
            pos += s + m_Spacing;
        }
        EndItem(item);
    }
}

void LinearLayoutManager::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, m_Vertical);
}

void LinearLayoutManager::CalculateLayoutInputVertical()
{
    CalcAlongAxis(1, m_Vertical);
}

void LinearLayoutManager::SetLayoutHorizontal()
{
    SetChildrenAlongAxis(0, m_Vertical);
}

void LinearLayoutManager::SetLayoutVertical()
{
    SetChildrenAlongAxis(1, m_Vertical);
    // Only now does each item have both its x and its y extent saved, so the end of the layout is
    // announced here and not after the horizontal step.
    OnLayoutEnd();
}

// Shifts the items between the two indices and returns the moving item's own rectangle. Progress 0
// gives the full displacement and 1 gives `rects` unchanged. Take three items of height 50 with
// spacing 10 at 0, 60 and 120, moving from 0 to 2: at progress 0 the others stand at 0 and 60 and
// the result at 120; at 0.5 they stand at 30 and 90 and the result at 60.
Rect LinearLayoutManager::UpdateMovingItemRects(int srcIndex, int dstIndex, float movingProgress,
                                                const std::vector<Rect>& rects,
                                                std::vector<Rect>& outRects) const
{
    // A negative progress leaves `outRects` untouched, while unusable or equal indices below still
    // fill it with a plain copy. Both return an empty rectangle.
    if (movingProgress < 0)
        return {};
    const float k = Clamp01(1 - movingProgress);
    outRects = rects;
    const int n = static_cast<int>(rects.size());
    if (dstIndex >= n || srcIndex >= n || srcIndex < 0 || dstIndex < 0 || srcIndex == dstIndex)
        return {};
    const int dir = srcIndex < dstIndex ? 1 : -1;
    Rect s = rects[static_cast<std::size_t>(srcIndex)];
    const auto length = [this](const Rect& r) { return m_Vertical ? r.height : r.width; };
    const auto shift = [this](Rect& r, float by) { (m_Vertical ? r.y : r.x) += by; };
    const float l = length(s);
    float sum = 0;
    // The loop has no bound of its own; it ends because the indices were checked to be in range
    // and different. The neighbours move by the moving item's length, and that item moves by the
    // sum of theirs, so items of unequal length still close up exactly.
    for (int j = srcIndex + dir;; j += dir)
    {
        shift(outRects[static_cast<std::size_t>(j)], k * static_cast<float>(-dir) * (l + m_Spacing));
        sum += length(rects[static_cast<std::size_t>(j)]) + m_Spacing;
        if (j == dstIndex)
            break;
    }
    shift(s, k * static_cast<float>(dir) * sum);
    return s;
}

// [SECTION] Grid

bool GridLayoutManager::InversedX() const
{
    return m_StartCorner == Corner::UpperRight || m_StartCorner == Corner::LowerRight;
}

bool GridLayoutManager::InversedY() const
{
    return m_StartCorner == Corner::LowerLeft || m_StartCorner == Corner::LowerRight;
}

namespace
{
const char* AxisName(GridLayoutManager::Axis axis)
{
    return axis == GridLayoutManager::Axis::Horizontal ? "Horizontal" : "Vertical";
}

const char* ConstraintName(GridLayoutManager::Constraint c)
{
    switch (c)
    {
    case GridLayoutManager::Constraint::FixedColumnCount:
        return "FixedColumnCount";
    case GridLayoutManager::Constraint::FixedRowCount:
        return "FixedRowCount";
    default:
        return "Flexible";
    }
}

// The small allowance keeps rounding noise from adding a line: 10 items at 5 per line give 2, 11
// give 3, and none give 0.
int CeilLines(int n, int perLine)
{
    return static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(perLine) - 0.001f));
}

/// Cells that fit `space` (at least one); the largest integer when cells take no room.
int CellsThatFit(float space, float cell, float spacing)
{
    if (cell + spacing <= 0)
        return INT_MAX;
    // The spacing is added to the space because the last cell needs no gap after it: 320 with
    // cells of 100 and spacing 10 is 330 / 110, so 3 fit.
    return std::max(1, static_cast<int>(std::floor((space + spacing + 0.001f) / (cell + spacing))));
}
} // namespace

// Scrolling needs lines that pile up along the scrolling axis with a fixed number of cells in
// each. The default Flexible constraint fails for both directions, so a constraint has to be set
// first; a mismatch is logged and answered with false.
bool GridLayoutManager::CanScroll(bool vertical) const
{
    const bool ok = vertical ? m_StartAxis == Axis::Horizontal && m_Constraint == Constraint::FixedColumnCount
                             : m_StartAxis == Axis::Vertical && m_Constraint == Constraint::FixedRowCount;
    if (!ok)
        DebugLog::LogWarning(
            std::string("GridLayoutManager.CanScroll: vertical=") + (vertical ? "True" : "False") +
            " startAxis=" + AxisName(m_StartAxis) +
            (vertical ? "(Should be Horizontal) constraint=" : "(Should be Vertical) constraint=") +
            ConstraintName(m_Constraint) +
            (vertical ? "(Should be FixedColumnCount)" : "(Should be FixedRowCount)"));
    return ok;
}

void GridLayoutManager::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = GetChildCount();
    const int count = std::max(1, m_ConstraintCount);
    int minColumns = 0;
    int preferredColumns = 0;
    if (m_Constraint == Constraint::FixedColumnCount)
        minColumns = preferredColumns = count;
    else if (m_Constraint == Constraint::FixedRowCount)
        minColumns = preferredColumns = CeilLines(n, count);
    else
    {
        // A flexible grid can shrink to one column but prefers a nearly square shape: 10 items ask
        // for 4 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    const float p = PaddingSum(m_Padding, 0);
    const float step = m_CellSize.x + m_Spacing.x;
    SetLayoutInputForAxis(p + step * static_cast<float>(minColumns) - m_Spacing.x,
                          p + step * static_cast<float>(preferredColumns) - m_Spacing.x, -1, 0);
}

// Under Flexible the row count follows from the current width, so the width must be settled before
// this runs.
void GridLayoutManager::CalculateLayoutInputVertical()
{
    const int n = GetChildCount();
    const int count = std::max(1, m_ConstraintCount);
    int rows = 0;
    if (m_Constraint == Constraint::FixedColumnCount)
        rows = CeilLines(n, count);
    else if (m_Constraint == Constraint::FixedRowCount)
        rows = count;
    else
    {
        // Guarded like the set step: at least one column, whatever the cell size.
        const int columns = CellsThatFit(OwnSize(GetRectTransform(), 0) - PaddingSum(m_Padding, 0),
                                         m_CellSize.x, m_Spacing.x);
        // INT_MAX means that cells take no width, so all items share a single row.
        rows = columns == INT_MAX ? (n > 0 ? 1 : 0)
                                  : static_cast<int>(std::ceil(static_cast<float>(n) / columns));
    }
    const float size =
        PaddingSum(m_Padding, 1) + (m_CellSize.y + m_Spacing.y) * static_cast<float>(rows) - m_Spacing.y;
    SetLayoutInputForAxis(size, size, -1, 1);
}

void GridLayoutManager::SetLayoutHorizontal()
{
    SetCellsAlongAxis(0);
}

void GridLayoutManager::SetLayoutVertical()
{
    SetCellsAlongAxis(1);
    OnLayoutEnd();
}

void GridLayoutManager::SetCellsAlongAxis(int axis)
{
    const int n = GetChildCount();
    if (axis == 0)
    {
        // This step only sets anchors and size. Positions wait for the vertical step, because a
        // flexible grid needs both its final width and height to know its cell counts.
        for (int i = 0; i < n; ++i)
        {
            ItemView item = BeginItem(i);
            if (item.rect)
            {
                item.rect->SetAnchors({0, 1}, {0, 1});
                item.rect->SetSizeDelta(m_CellSize);
            }
            EndItem(item);
        }
        return;
    }
    // The clamps below use the item count as upper bound with 1 as lower, so an empty grid must
    // leave here.
    if (n <= 0)
        return;
    const int count = std::max(1, m_ConstraintCount);
    const RectTransform& own = GetRectTransform();
    int cellsX = 1;
    int cellsY = 1;
    if (m_Constraint == Constraint::FixedColumnCount)
    {
        cellsX = count;
        cellsY = CeilLines(n, cellsX);
    }
    else if (m_Constraint == Constraint::FixedRowCount)
    {
        cellsY = count;
        cellsX = CeilLines(n, cellsY);
    }
    else
    {
        cellsX = CellsThatFit(OwnSize(own, 0) - PaddingSum(m_Padding, 0), m_CellSize.x, m_Spacing.x);
        cellsY = CellsThatFit(OwnSize(own, 1) - PaddingSum(m_Padding, 1), m_CellSize.y, m_Spacing.y);
    }
    const bool horizontal = m_StartAxis == Axis::Horizontal;
    const int perLine = std::max(1, horizontal ? cellsX : cellsY);
    const int lines = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(perLine)));
    int usedX = 0;
    int usedY = 0;
    if (horizontal)
    {
        // Only occupied cells count for the alignment: 2 items in a grid of 5 columns are aligned
        // as a block of 2. This also brings an INT_MAX cell count back to a usable number.
        usedX = std::clamp(cellsX, 1, n);
        usedY = std::clamp(cellsY, 1, std::max(1, lines));
    }
    else
    {
        usedY = std::clamp(cellsY, 1, n);
        usedX = std::clamp(cellsX, 1, std::max(1, lines));
    }
    const Vec2 required{
        static_cast<float>(usedX) * m_CellSize.x + static_cast<float>(usedX - 1) * m_Spacing.x,
        static_cast<float>(usedY) * m_CellSize.y + static_cast<float>(usedY - 1) * m_Spacing.y};
    const Vec2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    // Relies on the numeric order of the corners: odd values start at the right, and 2 and 3 start
    // at the bottom.
    int cornerX = static_cast<int>(m_StartCorner) % 2;
    int cornerY = static_cast<int>(m_StartCorner) / 2;
    for (int i = 0; i < n; ++i)
    {
        int column = horizontal ? i % perLine : i / perLine;
        int row = horizontal ? i / perLine : i % perLine;
        // The first item of each later line flips the direction, and the flip lasts until the next
        // line. With 3 columns from the upper left, items 0, 1, 2 run rightwards and 3, 4, 5 then
        // take columns 2, 1, 0.
        if (m_ZigZag && i > 0 && (horizontal ? column == 0 : row == 0))
            (horizontal ? cornerX : cornerY) ^= 1;
        if (cornerX == 1)
            column = usedX - 1 - column;
        if (cornerY == 1)
            row = usedY - 1 - row;
        ItemView item = BeginItem(i);
        if (item.rect)
        {
            const float x = start.x + (m_CellSize.x + m_Spacing.x) * static_cast<float>(column);
            const float y = start.y + (m_CellSize.y + m_Spacing.y) * static_cast<float>(row);
            SetChildAlongAxis(*item.rect, 0, x, m_CellSize.x);
            SetChildAlongAxis(*item.rect, 1, y, m_CellSize.y);
            Save(i, 0, x, m_CellSize.x, *item.rect);
            Save(i, 1, y, m_CellSize.y, *item.rect);
        }
        EndItem(item);
    }
}

// [SECTION] Scene set-up

RecyclerSetup CreateRecyclerScroll(SceneObject& parent, const std::string& name, Vec2 size, bool vertical,
                                   LayoutManager& (*addLayoutManager)(SceneObject&))
{
    SceneObject& root = CreateUIObject(name, &parent);
    root.SetActive(false); // the view's set-up needs its scroll view first
    RectTransform& rootRect = *GetRectTransform(root);
    rootRect.SetSizeDelta(size);
    root.AddComponent<Mask>();
    // A clear picture over the whole view takes the drags that start between the items.
    auto& catcher = root.AddComponent<Image>();
    catcher.SetColor({1, 1, 1, 0});
    auto& scroll = root.AddComponent<ScrollRect>();
    scroll.SetHorizontal(!vertical);
    scroll.SetVertical(vertical);

    // Makes a strip of zero length at the start edge, stretched across the other axis by its
    // anchors. The top-left pivot makes it grow down or to the right, so its start stays in place
    // when the length changes.
    const auto makeStrip = [&](const std::string& stripName) -> RectTransform&
    {
        RectTransform& rect = *GetRectTransform(CreateUIObject(stripName, &root));
        if (vertical)
            rect.SetAnchors({0, 1}, {1, 1});
        else
            rect.SetAnchors({0, 0}, {0, 1});
        rect.SetPivot({0, 1});
        rect.SetSizeDelta({0, 0});
        rect.SetAnchoredPosition({0, 0});
        return rect;
    };
    RectTransform& content = makeStrip("Content");
    scroll.SetContent(&content);
    RectTransform& lmRect = makeStrip("LayoutManager");
    // The fitter drives the scrolling axis only; the other one follows the parent through the
    // anchors.
    auto& fitter = lmRect.GetObject().AddComponent<ContentSizeFitter>();
    if (vertical)
        fitter.SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    else
        fitter.SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    LayoutManager& lm = addLayoutManager(lmRect.GetObject());

    auto& view = root.AddComponent<RecyclerView>();
    // Both references must be set before the root is activated below, since the view starts
    // working with them then.
    view.m_ScrollRect = &scroll;
    view.m_DefaultLayoutManager = &lm;
    root.SetActive(true);
    return {&view, &scroll, &content, &lm};
}

} // namespace ui
