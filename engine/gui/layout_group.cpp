/*
 * Gathers the children a layout group arranges, stores the sizes the group reports, and converts
 * alignment and padding into child positions. The horizontal input step collects the children, and
 * later steps read that same list, so it has to run first in each pass. Property changes, enabling
 * and a per-frame comparison all go through `SetDirty`, which leaves the actual work to
 * `LayoutRebuilder`.
 */
#include "engine/gui/layout_group.h"

#include "engine/core/scene_object.h"
#include "engine/gui/layout_rebuilder.h"
#include "engine/gui/rect_transform.h"

#include <bit>

namespace engine
{
namespace
{
// One enabled ignorer answering true is enough; disabled ones have no say.
bool IgnoresLayout(const SceneObject& object)
{
    for (Component* c : object.GetComponents<Component>())
        if (auto* ignorer = dynamic_cast<ILayoutIgnorer*>(c); ignorer && c->IsActiveAndEnabled())
            if (ignorer->IgnoreLayout())
                return true;
    return false;
}

// Returned as 64 bits so that `LateUpdate` can shift it by 32, which a 32-bit value would not
// allow.
std::uint64_t Bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}
} // namespace

// Copies the settings only. The child pointers and totals belong to the other group, and the empty
// signature makes the copy's first `LateUpdate` see a change.
LayoutGroup::LayoutGroup(const LayoutGroup& other)
    : Component(other), m_Padding(other.m_Padding), m_ChildAlignment(other.m_ChildAlignment)
{
}

RectTransform& LayoutGroup::GetRectTransform() const
{
    return RequireRectTransform(*this);
}

void LayoutGroup::SetPadding(const RectOffset& padding)
{
    SetProperty(m_Padding, padding);
}

void LayoutGroup::SetChildAlignment(TextAnchor alignment)
{
    SetProperty(m_ChildAlignment, alignment);
}

void LayoutGroup::SetDirty()
{
    if (!IsActiveAndEnabled() || LayoutRebuilder::IsRebuilding())
        return;
    if (auto* rect = dynamic_cast<RectTransform*>(&GetTransform()))
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

void LayoutGroup::OnEnable()
{
    SetDirty();
}

void LayoutGroup::OnDisable()
{
    // Mark the parent's layout: this group no longer reports sizes.
    if (auto* rect = dynamic_cast<RectTransform*>(&GetTransform()))
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

void LayoutGroup::LateUpdate(float /*dt*/)
{
    // Children added, removed, reordered or switched on or off, or a new own size: the engine
    // has no hook for these, so a cheap fingerprint is compared once per frame.
    std::vector<std::uint64_t> signature;
    const SceneObject& object = GetObject();
    const auto* rect = dynamic_cast<const RectTransform*>(&GetTransform());
    if (!rect)
        return;
    const Vec2 size = rect->Size();
    signature.push_back(Bits(size.x) << 32 | Bits(size.y));
    for (int i = 0; i < object.ChildCount(); ++i)
    {
        // Keys are added in child order, so swapping two children changes the signature as adding
        // or removing one does.
        const SceneObject& child = *object.Child(i);
        if (child.ActiveSelf() && !child.IsDestroyed())
            signature.push_back(child.Id().Key());
    }
    if (signature != _signature)
    {
        // Stored before marking, so one change is noticed once and not again on the next frame.
        _signature = std::move(signature);
        SetDirty();
    }
}

void LayoutGroup::CollectRectChildren()
{
    _rectChildren.clear();
    const SceneObject& object = GetObject();
    for (int i = 0; i < object.ChildCount(); ++i)
    {
        const SceneObject& child = *object.Child(i);
        if (!child.ActiveInHierarchy() || child.IsDestroyed())
            continue;
        RectTransform* rect = engine::GetRectTransform(child);
        if (rect && !IgnoresLayout(child))
            _rectChildren.push_back(rect);
    }
}

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    CollectRectChildren();
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis)
{
    _totalMin[axis] = totalMin;
    _totalPreferred[axis] = totalPreferred;
    _totalFlexible[axis] = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const
{
    return axis == 0 ? HorizontalFraction(m_ChildAlignment) : VerticalFraction(m_ChildAlignment);
}

// With a width of 300, padding of 10 left and 20 right, and children needing 170, the surplus is
// 100; centred, they start at 10 + 50 = 60. A negative surplus moves centred children back, so
// they overflow on both sides.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const
{
    const float padding = static_cast<float>(axis == 0 ? m_Padding.Horizontal() : m_Padding.Vertical());
    const float required = requiredSpaceWithoutPadding + padding;
    const Vec2 size = GetRectTransform().Size();
    const float available = axis == 0 ? size.x : size.y;
    const float surplus = available - required;
    return static_cast<float>(axis == 0 ? m_Padding.left : m_Padding.top) +
           surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) const
{
    const Vec2 size = child.SizeDelta();
    SetChildAlongAxis(child, axis, pos, axis == 0 ? size.x : size.y);
}

// Axis 1 measures from the top edge, so a larger `pos` lies further down.
void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const
{
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos,
                                        size);
}

} // namespace engine
