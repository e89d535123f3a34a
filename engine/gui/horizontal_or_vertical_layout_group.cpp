/*
 * Lays children out in one row or column. CalcAlongAxis adds up the children's sizes along the
 * layout direction, or takes the largest across it, and stores the totals for that axis.
 * SetChildrenAlongAxis reads those totals back when it shares out the real size, so the
 * calculation for an axis has to come first. Both get each child's sizes from GetChildSizes, which
 * keeps measuring and placing in agreement.
 */
#include "engine/gui/horizontal_or_vertical_layout_group.h"

#include "engine/gui/layout_utility.h"
#include "engine/gui/rect_transform.h"

#include <algorithm>

namespace engine
{
namespace
{
float Axis(Vec2 v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

/// Clamps like the layout rules want it: below `min` gives `min` even when `max` is smaller.
float ClampLow(float v, float min, float max)
{
    if (v < min)
        return min;
    if (v > max)
        return max;
    return v;
}
} // namespace

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, bool controlSize,
                                                    bool childForceExpand, float& min, float& preferred,
                                                    float& flexible) const
{
    // A child whose size is not controlled counts with its present size as both minimum and
    // preferred, so it neither shrinks nor grows.
    if (!controlSize)
    {
        min = Axis(child.SizeDelta(), axis);
        preferred = min;
        flexible = 0.0f;
    }
    else
    {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Gives every child a share of spare space. One that is not size-controlled gets a larger
    // slot, not a larger size.
    if (childForceExpand)
        flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical)
{
    const float combinedPadding =
        static_cast<float>(axis == 0 ? m_Padding.Horizontal() : m_Padding.Vertical());
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;

    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0.0f;
    // True when axis runs across the layout direction: axis 0 of a column or axis 1 of a row.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    for (const RectTransform* child : RectChildren())
    {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (alongOtherAxis)
        {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // The loop adds a spacing after each child, one too many: three children of 50 with spacing 10
    // come to 180, corrected to 170. An empty group added none, so nothing is taken off.
    if (!alongOtherAxis && !RectChildren().empty())
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Children may report a preferred size below their minimum; the total must not, as the
    // interpolation in SetChildrenAlongAxis divides by the difference.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical)
{
    const float size = Axis(GetRectTransform().Size(), axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const float alignment = GetAlignmentOnAxis(axis);
    const float padding = static_cast<float>(axis == 0 ? m_Padding.Horizontal() : m_Padding.Vertical());
    const bool alongOtherAxis = isVertical ^ (axis == 1);

    if (alongOtherAxis)
    {
        const float innerSize = size - padding;
        for (RectTransform* child : RectChildren())
        {
            float min, preferred, flexible;
            GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
            // A flexible child fills the inner size, others stop at their preferred size: with 180
            // inside, minimum 50 and preferred 100, the result is 180 or 100. A minimum above the
            // inner size wins and the child overflows.
            const float required = ClampLow(innerSize, min, flexible > 0.0f ? size : preferred);
            const float start = GetStartOffset(axis, required);
            // An uncontrolled child keeps its size and is aligned within its slot: 60 wide in a
            // slot of 100 at alignment 0.5, it starts 20 further in.
            if (controlSize)
                SetChildAlongAxis(*child, axis, start, required);
            else
                SetChildAlongAxis(*child, axis,
                                  start + (required - Axis(child->SizeDelta(), axis)) * alignment);
        }
        return;
    }

    float pos = static_cast<float>(axis == 0 ? m_Padding.left : m_Padding.top);
    float flexibleMultiplier = 0.0f;
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0.0f)
    {
        // With no flexible child to take the surplus, the whole block is shifted by the alignment
        // instead. Otherwise the surplus is split by weight: 60 over weights 1 and 2 gives 20 and
        // 40.
        if (GetTotalFlexibleSize(axis) == 0.0f)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - padding);
        else if (GetTotalFlexibleSize(axis) > 0.0f)
            flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // Position between all minimum (0) and all preferred (1): totals of 100 and 200 in a size of
    // 150 give 0.5, so a child with 20 and 60 gets 40. Below the total minimum it stays 0 and the
    // children overflow.
    float minMaxLerp = 0.0f;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp =
            std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                       0.0f, 1.0f);
    for (RectTransform* child : RectChildren())
    {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, controlSize, forceExpand, min, preferred, flexible);
        float childSize = min + (preferred - min) * minMaxLerp;
        childSize += flexible * flexibleMultiplier;
        if (controlSize)
            SetChildAlongAxis(*child, axis, pos, childSize);
        else
            SetChildAlongAxis(*child, axis, pos + (childSize - Axis(child->SizeDelta(), axis)) * alignment);
        // Advances by the slot, not by the child's own size, so uncontrolled children do not shift
        // those after them.
        pos += childSize + m_Spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    // The base class step runs before RectChildren is read for the totals.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

} // namespace engine
