/*
 * These components push a value into a text, rectangle, canvas, renderer or image, and mostly do
 * nothing when that target is absent. UIDepth and SpriteGroup also remember the last value
 * applied, which later calls compare with or build on.
 */
#include "ui/ui_components.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/canvas.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <functional>

namespace ui
{

using namespace engine;

void TextHolder::SetText(const std::string& value)
{
    if (Text* t = text.Get())
        t->SetText(value);
}

void TextHolder::SetTextActive(bool active)
{
    if (Text* t = text.Get())
        t->GetObject().SetActive(active);
}

void TextHolder::RemapReferences(ReferenceMap& map)
{
    map.Remap(text);
}

float TextSizeAdapter::Fit(float x, float cell)
{
    if (cell < 1.0f)
        return x;
    // With a cell of 8, a width of 101 gives floor(108 / 8) * 8 = 104, while 96 stays 96.
    return std::floor((x + cell - 1.0f) / cell) * cell;
}

void TextSizeAdapter::UpdateTextSize()
{
    Text* text = GetComponent<Text>();
    RectTransform* rect = GetRectTransform(GetObject());
    if (!text || !rect)
        return;
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                    Fit(text->PreferredWidth(), m_CellWidth));
    // The height is read after the width is set, so a height that depends on the width sees the
    // new one.
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                    Fit(text->PreferredHeight(), m_CellHeight));
}

void UIDepth::Start()
{
    // A depth that was already given a layer order before this step keeps it.
    if (rootOrder < 0)
    {
        rootOrder = 0;
        SetOrder(0);
    }
}

void UIDepth::SetOrder(int root)
{
    if (isUI)
    {
        Canvas* canvas = GetComponent<Canvas>();
        if (!canvas)
            canvas = &AddComponent<Canvas>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(root + order);
    }
    else
    {
        // Renderers hold no separate base order, so they move by the difference: one at 5 goes to
        // 105 for root 100, then to 305 for root 300. rootOrder must therefore be updated after
        // this step.
        SetRenderOrder(GetTransform(), root - (rootOrder < 0 ? 0 : rootOrder));
    }
    rootOrder = root;
}

void UIDepth::SetRenderOrder(Transform& transform, int delta)
{
    if (delta == 0)
        return;
    for (Renderer* renderer : transform.GetObject().GetComponentsInChildren<Renderer>(true))
        renderer->SetSortingOrder(renderer->SortingOrder() + delta);
}

void UIDepth::ApplySortingOrderInViewTree(Transform& transform, int root)
{
    // GetComponentsInChildren walks depth first, parents before children.
    for (UIDepth* depth : transform.GetObject().GetComponentsInChildren<UIDepth>(true))
        depth->SetOrder(root);
}

// A state without a sprite clears the image. The state is recorded even when there is no image,
// and setting the current state again leaves the picture untouched.
void SpriteGroup::SetState(int value)
{
    if (value != _state)
        if (Image* image = GetComponent<Image>())
            image->SetSprite(value >= 0 && value < static_cast<int>(m_Sprites.size())
                                 ? m_Sprites[static_cast<std::size_t>(value)]
                                 : nullptr);
    _state = value;
}

void PointerClickButton::OnPointerClick(PointerEvent& event)
{
    onPointerClick.Invoke(event);
}

} // namespace ui
