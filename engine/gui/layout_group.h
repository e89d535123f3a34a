/** @file
 * `LayoutGroup`: the base of components that place their children (horizontal, vertical and
 * grid groups, and list layouts built on top). It keeps the padding and child alignment,
 * collects the children that take part (active, not ignoring layout), stores the layout input
 * it computes for each axis, and offers the placing helpers its subclasses use.
 *
 * The group marks its layout dirty when a property changes, when it is enabled or disabled,
 * and (checked each frame) when its children or its own size change.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/gui/gui_types.h"
#include "engine/gui/layout_interfaces.h"

#include <cstdint>
#include <vector>

namespace engine
{

class RectTransform;

class LayoutGroup : public Component, public ILayoutElement, public ILayoutGroup
{
public:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup& other);

    const RectOffset& Padding() const { return m_Padding; }
    void SetPadding(const RectOffset& padding);
    TextAnchor ChildAlignment() const { return m_ChildAlignment; }
    void SetChildAlignment(TextAnchor alignment);

    // ILayoutElement: what the group needs, as stored by the calculate steps.
    void CalculateLayoutInputHorizontal() override;
    float MinWidth() const override { return _totalMin[0]; }
    float PreferredWidth() const override { return _totalPreferred[0]; }
    float FlexibleWidth() const override { return _totalFlexible[0]; }
    float MinHeight() const override { return _totalMin[1]; }
    float PreferredHeight() const override { return _totalPreferred[1]; }
    float FlexibleHeight() const override { return _totalFlexible[1]; }
    int LayoutPriority() const override { return 0; }

    /// The group's own rect transform.
    RectTransform& GetRectTransform() const;
    /// Marks the layout for the next pass.
    void SetDirty();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate(float dt) override;

    /// The children that take part, as collected by `CalculateLayoutInputHorizontal`.
    const std::vector<RectTransform*>& RectChildren() const { return _rectChildren; }
    /// Collects them again (also done by the base horizontal input step).
    void CollectRectChildren();

    float GetTotalMinSize(int axis) const { return _totalMin[axis]; }
    float GetTotalPreferredSize(int axis) const { return _totalPreferred[axis]; }
    float GetTotalFlexibleSize(int axis) const { return _totalFlexible[axis]; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    /// 0, 0.5 or 1: the share of free space before the children on `axis` (y counts from the top).
    float GetAlignmentOnAxis(int axis) const;
    /// Padding at the start of `axis` (left or top) plus the aligned share of the free space
    /// when the children need `requiredSpaceWithoutPadding`.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    /// Places `child` `pos` units from the left (axis 0) or top (axis 1) edge, keeping its size.
    void SetChildAlongAxis(RectTransform& child, int axis, float pos) const;
    /// The same, setting its size on that axis.
    void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const;

    template <class T>
    void SetProperty(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }

    RectOffset m_Padding;
    TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;

private:
    std::vector<RectTransform*> _rectChildren; ///< valid during one layout pass only
    float _totalMin[2] = {0, 0};
    float _totalPreferred[2] = {0, 0};
    float _totalFlexible[2] = {0, 0};
    /// Children and own size seen last frame, to notice changes nobody reported.
    std::vector<std::uint64_t> _signature;
};

} // namespace engine
