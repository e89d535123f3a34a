/*
 * Answers how large a UI object wants to be by asking the active layout elements on it. The public
 * getters pick a property and an axis, LayoutProperty chooses among the elements' answers, and
 * Read fetches a single one.
 */
#include "engine/gui/layout_utility.h"

#include "engine/core/scene_object.h"
#include "engine/gui/layout_interfaces.h"
#include "engine/gui/rect_transform.h"

namespace engine
{
namespace
{
enum class Property
{
    Min,
    Preferred,
    Flexible,
};

float Read(const ILayoutElement& e, Property p, int axis)
{
    switch (p)
    {
    case Property::Min:
        return axis == 0 ? e.MinWidth() : e.MinHeight();
    case Property::Preferred:
        return axis == 0 ? e.PreferredWidth() : e.PreferredHeight();
    case Property::Flexible:
        return axis == 0 ? e.FlexibleWidth() : e.FlexibleHeight();
    }
    // Negative, which LayoutProperty takes as no answer.
    return -1.0f;
}

// The highest priority wins and ties take the larger value: 50 at priority 0 loses to 30 at
// priority 1, and a further 40 at priority 1 then wins. Negative values are skipped before
// priorities are compared, so a high-priority element can leave a property to lower ones.
float LayoutProperty(const RectTransform& rect, Property p, int axis, float fallback)
{
    float value = fallback;
    int bestPriority = -2147483647;
    for (Component* c : rect.GetObject().GetComponents<Component>())
    {
        const auto* element = dynamic_cast<const ILayoutElement*>(c);
        if (!element || !c->IsActiveAndEnabled())
            continue;
        const float v = Read(*element, p, axis);
        if (v < 0.0f)
            continue;
        const int priority = element->LayoutPriority();
        if (priority > bestPriority)
        {
            bestPriority = priority;
            value = v;
        }
        else if (priority == bestPriority && v > value)
        {
            value = v;
        }
    }
    return value;
}
} // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis)
{
    return LayoutProperty(rect, Property::Min, axis, 0.0f);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis)
{
    // The two values may come from different elements, so they can disagree: minimum 80 with
    // preferred 50 gives 80.
    const float min = LayoutProperty(rect, Property::Min, axis, 0.0f);
    const float preferred = LayoutProperty(rect, Property::Preferred, axis, 0.0f);
    return min > preferred ? min : preferred;
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis)
{
    return LayoutProperty(rect, Property::Flexible, axis, 0.0f);
}

} // namespace engine
