/** @file
 * `HorizontalOrVerticalLayoutGroup`: children in one row or one column, with spacing, and per
 * axis whether the group sets the children's sizes (control) and whether they share the free
 * space (force expand). `HorizontalLayoutGroup` and `VerticalLayoutGroup` pick the direction.
 */
#pragma once

#include "engine/gui/layout_group.h"

namespace engine
{

class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
public:
    float Spacing() const { return m_Spacing; }
    void SetSpacing(float v) { SetProperty(m_Spacing, v); }
    bool ChildForceExpandWidth() const { return m_ChildForceExpandWidth; }
    void SetChildForceExpandWidth(bool v) { SetProperty(m_ChildForceExpandWidth, v); }
    bool ChildForceExpandHeight() const { return m_ChildForceExpandHeight; }
    void SetChildForceExpandHeight(bool v) { SetProperty(m_ChildForceExpandHeight, v); }
    bool ChildControlWidth() const { return m_ChildControlWidth; }
    void SetChildControlWidth(bool v) { SetProperty(m_ChildControlWidth, v); }
    bool ChildControlHeight() const { return m_ChildControlHeight; }
    void SetChildControlHeight(bool v) { SetProperty(m_ChildControlHeight, v); }

protected:
    /// Stores the layout input of `axis` for a row (`isVertical` false) or a column.
    void CalcAlongAxis(int axis, bool isVertical);
    /// Places the children along `axis`.
    void SetChildrenAlongAxis(int axis, bool isVertical);
    /// (min, preferred, flexible) of a child on `axis`, as this group sees it.
    void GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool childForceExpand,
                       float& min, float& preferred, float& flexible) const;

    float m_Spacing = 0.0f;
    bool m_ChildForceExpandWidth = true;
    bool m_ChildForceExpandHeight = true;
    bool m_ChildControlWidth = true;
    bool m_ChildControlHeight = true;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

} // namespace engine
