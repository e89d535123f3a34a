/*
 * Links a graphic to its rectangle, its canvas and the layout system, and mixes the colour it is
 * drawn with.
 */
#include "engine/gui/graphic.h"

#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/layout_rebuilder.h"
#include "engine/gui/rect_transform.h"

namespace engine
{

RectTransform& Graphic::GetRectTransform() const
{
    return RequireRectTransform(*this);
}

Canvas* Graphic::GetCanvas() const
{
    return FindCanvas(GetObject());
}

void Graphic::SetLayoutDirty()
{
    // Calls made while a rebuild runs or the object is inactive are dropped, not queued.
    if (LayoutRebuilder::IsRebuilding() || !GetObject().ActiveInHierarchy())
        return;
    if (RectTransform* rect = engine::GetRectTransform(GetObject()))
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

Color Graphic::DrawColor(const GraphicDraw& draw) const
{
    Color c = m_Color * _tint;
    c.a *= draw.groupAlpha;
    return c;
}

} // namespace engine
