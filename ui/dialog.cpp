/*
 * Shows dialogs as layers of the layer stack and draws dimming strips around a highlighted
 * rectangle. Scene builders put templates into a registry by path; showing one looks it up, has
 * the layer manager add a copy to the stack and then attaches the click listener. From then on
 * clicks go to the listener, or pop the dialog when there is none. The message dialog finds its
 * parts by child name on awaking and writes its text and button sprites into them, again after
 * each change of the text.
 */
#include "ui/dialog.h"

#include "engine/core/scene_object.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/render/sprite.h"
#include "foundation/color_util.h"
#include "foundation/resource_manager.h"
#include "ui/layer_manager.h"
#include "ui/scene_util.h"

#include <cmath>
#include <map>

using namespace foundation;

namespace ui
{

using namespace engine;

namespace
{
// Made on first use, so registration does not depend on the order in which statics are set up. The
// handles do not keep a template alive, hence the second check in LoadDialogTemplate.
std::map<std::string, Handle<SceneObject>>& Templates()
{
    static std::map<std::string, Handle<SceneObject>> s_templates;
    return s_templates;
}

/// Rounded to the nearest integer, halves to the even neighbour.
float RoundEven(float v)
{
    // Uses the current rounding mode, which is to-nearest-even by default: 2.5 gives 2 and 3.5
    // gives 4, where std::round would give 3 and 4.
    return std::nearbyint(v);
}
} // namespace

std::string DialogTypeName(const std::type_info& type)
{
    return ResourceManager::TypeName(type.name());
}

void RegisterDialogTemplate(const std::string& prefabPath, const SceneObject& prefab)
{
    // A second registration at the same path replaces the first. The const is cast away because
    // the handle type holds a plain pointer; readers get the template back as const.
    Templates()[prefabPath] = Handle<SceneObject>(const_cast<SceneObject*>(&prefab));
}

const SceneObject& LoadDialogTemplate(const std::string& prefabPath)
{
    auto it = Templates().find(prefabPath);
    if (it == Templates().end() || !it->second)
        throw ResourceNotFoundError("path=" + prefabPath + " expectedType=Template res=null");
    return *it->second;
}

// Dialog ----------------------------------------------------------------------------------

Dialog* Dialog::ShowTemplate(const SceneObject* prefab, bool animate, LayerMain*& layer)
{
    if (!prefab)
        throw std::logic_error("prefab is null.");
    // The layer is handed out separately from the result: it is set even when it is no Dialog, and
    // Show searches its object for the wanted component. Both are null when the stack adds
    // nothing.
    layer = LayerManager::Instance().AddLayer(*prefab, animate);
    return layer ? dynamic_cast<Dialog*>(layer) : nullptr;
}

void Dialog::Awake()
{
    LayerMain::Awake();
    m_DestroyOnClose = true;
    // Taken over once, on awaking; a change of m_BanEscape after this does not reach canEscape.
    canEscape = !m_BanEscape;
}

void Dialog::Dismiss(bool animateEnable)
{
    // PopLayer is not told which layer to pop, so the check that this dialog may take input has to
    // come first.
    if (CanClick())
        if (LayerManager* manager = layerManager())
            manager->PopLayer(animateEnable);
}

void Dialog::OnClick(SceneObject& go)
{
    // A listener replaces the default completely: the dialog stays open unless the listener
    // dismisses it.
    if (listener)
        listener(*this, go);
    else
        Dismiss();
}

RectTransform* Dialog::AddMask(RectTransform& refRt, Vec2 margin, MaskType maskType, std::string_view color)
{
    Color maskColor = DEFAULT_MASK_COLOR;
    if (!color.empty())
    {
        const Color32 c = ColorUtil::HexToColor(color);
        maskColor = Color::FromBytes(c.r, c.g, c.b, c.a);
    }
    SceneObject* maskParentObject = SceneUtil::FindChild(GetObject(), "mask");
    RectTransform* maskParent = maskParentObject ? GetRectTransform(*maskParentObject) : nullptr;
    // Without a "mask" child the strips go straight into the dialog's own rectangle.
    if (!maskParent)
        maskParent = GetRectTransform(GetObject());
    if (!maskParent)
        throw std::logic_error("Dialog " + GetObject().Name() + " has no rect transform for its masks");

    // The reference rectangle's corners in the mask parent's local space.
    const auto world = refRt.GetWorldCorners();
    // Corners 0 and 2 lie opposite each other. Taking the smaller and larger value of each axis
    // keeps the result right when a negative scale swaps them.
    const Vec3 a = maskParent->InverseTransformPoint(world[0]);
    const Vec3 b = maskParent->InverseTransformPoint(world[2]);
    const float left = RoundEven(std::min(a.x, b.x) - margin.x);
    const float bottom = RoundEven(std::min(a.y, b.y) - margin.y);
    const float right = RoundEven(std::max(a.x, b.x) + margin.x);
    const float top = RoundEven(std::max(a.y, b.y) + margin.y);

    SceneObject& sub = CreateUIObject("submask", &maskParent->GetObject());
    RectTransform& rect = *GetRectTransform(sub);
    rect.SetAnchoredPosition({0, 0});
    rect.SetLocalScale({1, 1, 1});
    // Local coordinates count from the parent's pivot, so an edge anchored at the pivot can take a
    // local coordinate as its offset. With a parent 1000 high, pivot 0.5 and top = 110, the upper
    // strip runs from 110 above the middle to the edge at 500 and is 390 high.
    const Vec2 p = maskParent->Pivot();
    switch (maskType)
    {
    case MaskType::Top:
        rect.SetAnchors({0, p.y}, {1, 1});
        rect.SetPivot({0, 1});
        rect.SetOffsetMin({0, top});
        rect.SetOffsetMax({0, 0});
        break;
    case MaskType::Bottom:
        rect.SetAnchors({0, 0}, {1, p.y});
        rect.SetPivot({0, 0});
        rect.SetOffsetMin({0, 0});
        rect.SetOffsetMax({0, bottom});
        break;
    case MaskType::Left:
    case MaskType::Right:
    {
        // The side strips are only as high as the opening, from bottom to top, since the upper and
        // lower strips already cover the full width.
        const bool isLeft = maskType == MaskType::Left;
        rect.SetAnchors(isLeft ? Vec2{0, p.y} : Vec2{p.x, p.y}, isLeft ? Vec2{p.x, p.y} : Vec2{1, p.y});
        rect.SetPivot({0, 0});
        rect.SetAnchoredPosition({0, bottom});
        rect.SetSizeDelta({0, top - bottom});
        // The vertical offsets that follow from the position and height just set are read back, so
        // that setting the horizontal ones leaves them unchanged.
        const Vec2 lo = rect.OffsetMin();
        const Vec2 hi = rect.OffsetMax();
        rect.SetOffsetMin({isLeft ? 0.0f : right, lo.y});
        rect.SetOffsetMax({isLeft ? left : 0.0f, hi.y});
        break;
    }
    }
    Image& image = sub.AddComponent<Image>();
    image.SetColor(maskColor);
    return &rect;
}

void Dialog::AddMaskAround(RectTransform& refRt, Vec2 margin, std::string_view color)
{
    // The strips meet without overlapping; as they are translucent, an overlap would show as a
    // darker patch.
    for (MaskType type : {MaskType::Top, MaskType::Left, MaskType::Right, MaskType::Bottom})
        AddMask(refRt, margin, type, color);
}

// GeneralDialog ---------------------------------------------------------------------------

void GeneralDialog::Awake()
{
    Dialog::Awake();
    SceneObject& root = GetObject();
    // A child that is not found leaves its handle empty, and ApplyResource skips that part.
    mContentText = Handle<SceneObject>(SceneUtil::FindChild(root, "content"));
    mButtonNegative = Handle<SceneObject>(SceneUtil::FindChild(root, BUTTON_NEGATIVE));
    mButtonPositive = Handle<SceneObject>(SceneUtil::FindChild(root, BUTTON_POSITIVE));
    mButtons = Handle<SceneObject>(SceneUtil::FindChild(root, "buttons"));
    ApplyResource();
}

void GeneralDialog::SetContentText(const std::string& text)
{
    // May be called before Awake: the handles are still empty then, so the text is just stored and
    // Awake applies it.
    m_Content = text;
    ApplyResource();
}

void GeneralDialog::ApplyResource()
{
    if (SceneObject* content = mContentText.Get(); content && content->GetComponent<Text>())
    {
        std::string text;
        text.reserve(m_Content.size());
        for (std::size_t i = 0; i < m_Content.size(); ++i)
        {
            // Turns the two characters backslash and n into one line break. A backslash at the
            // very end, or before another letter, is kept.
            if (m_Content[i] == '\\' && i + 1 < m_Content.size() && m_Content[i + 1] == 'n')
            {
                text += '\n';
                ++i;
            }
            else
            {
                text += m_Content[i];
            }
        }
        SceneUtil::SetText(*content, text);
    }
    bool anyShown = false;
    for (auto [handle, sprite] :
         {std::pair{mButtonNegative, m_ButtonNegativeBg}, {mButtonPositive, m_ButtonPositiveBg}})
    {
        SceneObject* button = handle.Get();
        if (!button)
            continue;
        if (Image* image = button->GetComponent<Image>())
            image->SetOverrideSprite(sprite);
        button->SetActive(sprite != nullptr);
        if (sprite)
        {
            anyShown = true;
            if (RectTransform* rect = GetRectTransform(*button))
                rect->SetSizeDelta(sprite->PixelRect().Size() * (100.0f / sprite->PixelsPerUnit()));
        }
    }
    if (!anyShown)
        if (SceneObject* row = mButtons.Get())
            row->SetActive(false);
}

} // namespace ui
