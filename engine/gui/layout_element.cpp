/*
 * Requests a layout rebuild after a `LayoutElement` changes, except while a rebuild is running or
 * the object is inactive in the hierarchy.
 */
#include "engine/gui/layout_element.h"

#include "engine/core/scene_object.h"
#include "engine/gui/layout_rebuilder.h"
#include "engine/gui/rect_transform.h"

namespace engine
{

void LayoutElement::SetDirty()
{
    if (LayoutRebuilder::IsRebuilding() || !GetObject().ActiveInHierarchy())
        return;
    if (RectTransform* rect = GetRectTransform(GetObject()))
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

} // namespace engine
