/*
 * Builds the scene's UI objects in layers, each helper calling a simpler one and then adjusting
 * what it returned. MakeUI sets the anchors, MakeCentred fixes them to the parent's middle, and
 * images and labels add their component on top; buttons and panels are put together from those.
 * Pictures go through LoadSprite, which looks up 9-slice borders in a table shared by all calls.
 * Images and labels start out ignoring touches, so the composite helpers turn touches back on for
 * the part that should catch them.
 */
#include "game/scene_ui.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "screens/screen_adapt.h"
#include "ui/language_ctrl.h"

#include <map>
#include <nlohmann/json.hpp>

using namespace ui;

namespace game::scene_ui
{
using namespace engine;

namespace
{
/// The generator's 9-slice borders, read once.
const std::map<std::string, SpriteBorder>& Slices()
{
    // Filled by the first call and kept for the rest of the run. When the resource is missing or
    // is not a JSON object the table stays empty, and pictures then load without a border.
    static const std::map<std::string, SpriteBorder> slices = []
    {
        std::map<std::string, SpriteBorder> out;
        const auto text = Resources::LoadText("UIRes/slices");
        if (!text)
            return out;
        const auto j = engine::ParseReceivedJson<nlohmann::json>(*text);
        if (!j.is_object())
            return out;
        // Keys are picture paths, spelled as callers pass them to LoadSprite. Entries that are not
        // objects are skipped, and a side left out counts as 0.
        for (const auto& [path, b] : j.items())
            if (b.is_object())
                out[path] = SpriteBorder{b.value("left", 0.0f), b.value("bottom", 0.0f),
                                         b.value("right", 0.0f), b.value("top", 0.0f)};
        return out;
    }();
    return slices;
}
} // namespace

// Uses the border exactly as given and does not consult the slices table; the overload without a
// border ends up here too. Callers must be ready for a null sprite.
std::shared_ptr<Sprite> LoadSprite(const std::string& path, float pixelsPerUnit, SpriteBorder border)
{
    auto texture = Resources::Load<Texture>(path);
    if (!texture)
    {
        DebugLog::LogError("missing picture \"" + path + "\"");
        return nullptr;
    }
    return Sprite::Create(texture, {}, {0.5f, 0.5f}, pixelsPerUnit, border, path);
}

std::shared_ptr<Sprite> LoadSprite(const std::string& path, float pixelsPerUnit)
{
    const auto& slices = Slices();
    const auto it = slices.find(path);
    return LoadSprite(path, pixelsPerUnit, it == slices.end() ? SpriteBorder{} : it->second);
}

SceneObject& MakeUI(const std::string& name, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                    Vec2 position, Vec2 size)
{
    SceneObject& obj = CreateUIObject(name, parent);
    auto& rect = static_cast<RectTransform&>(obj.GetTransform());
    // Equal anchors pin the object to one point and size is its full size. With anchors apart, as
    // for a panel's root, size is added to the stretch between them, so {0, 0} fills the parent.
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return obj;
}

SceneObject& MakeCentred(const std::string& name, SceneObject* parent, Vec2 position, Vec2 size)
{
    return MakeUI(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

Image& MakeImage(const std::string& name, SceneObject* parent, const std::string& picture, Vec2 position,
                 Vec2 size)
{
    SceneObject& obj = MakeCentred(name, parent, position, size);
    auto& image = obj.AddComponent<Image>();
    auto sprite = LoadSprite(picture);
    // The sprite can be null when the picture is missing, so it is tested before its border is
    // asked for. The border is read here because the next statement moves the sprite away.
    if (sprite && sprite->HasBorder())
        image.SetType(Image::Type::Sliced);
    image.SetSprite(std::move(sprite));
    image.SetRaycastTarget(false);
    return image;
}

Text& MakeLabel(const std::string& name, SceneObject* parent, Vec2 position, Vec2 size, int fontSize,
                Color colour, bool bold)
{
    SceneObject& obj = MakeCentred(name, parent, position, size);
    auto& text = obj.AddComponent<Text>();
    text.SetFontSize(fontSize);
    text.SetFontStyle(bold ? FontStyle::Bold : FontStyle::Normal);
    text.SetAlignment(TextAnchor::MiddleCenter);
    text.SetHorizontalOverflow(Text::HorizontalWrapMode::Overflow);
    // Best fit may shrink the text down to half the asked size, in whole numbers: 64 can go down
    // to 32, 45 down to 22.
    text.SetResizeTextForBestFit(true, fontSize / 2);
    text.SetColor(colour);
    text.SetRaycastTarget(false);
    return text;
}

Text& MakeWord(const std::string& name, SceneObject* parent, int key, Vec2 position, Vec2 size, int fontSize,
               Color colour, bool bold)
{
    Text& text = MakeLabel(name, parent, position, size, fontSize, colour, bold);
    // The word is set at once so the label is right from the start; the LanguageText component
    // keeps the key for later language changes.
    text.SetText(LanguageCtrl::GetWordByKey(key));
    text.GetObject().AddComponent<LanguageText>().key = key;
    return text;
}

Text& MakeParagraph(const std::string& name, SceneObject* parent, int key, Vec2 position, Vec2 size,
                    int fontSize, Color colour)
{
    Text& text = MakeWord(name, parent, key, position, size, fontSize, colour, false);
    // Must follow MakeWord, because MakeLabel underneath has set the overflow mode for a single
    // line.
    text.SetHorizontalOverflow(Text::HorizontalWrapMode::Wrap);
    return text;
}

Button& MakePillButton(const std::string& name, SceneObject* parent, Vec2 position, Vec2 size,
                       const std::string& colour, int captionKey, const std::string& icon)
{
    Image& back = MakeImage(name, parent, "UIRes/Buttons/btn_" + colour, position, size);
    // MakeImage switched touches off. The pill needs them, while its icon and caption keep them
    // off so that they do not take touches meant for the button.
    back.SetRaycastTarget(true);
    SceneObject& obj = back.GetObject();
    auto& button = obj.AddComponent<Button>();
    button.SetTargetGraphic(&back);
    // For a 400 by 100 pill with an icon, iconSize is about 62 and the icon's centre lies at x =
    // -200 + 31 + 36 = -133. textLeft becomes 82, so the caption is centred at x = 41 and is 400 -
    // 82 - 70 = 248 wide. It spans -83 to 165, clear of the icon's right edge at -102. Without an
    // icon textLeft stays 0 and the caption is centred and 330 wide.
    const float iconSize = size.y * 0.62f;
    float textLeft = 0.0f;
    if (!icon.empty())
    {
        MakeImage("Icon", &obj, "UIRes/Icons/icon_" + icon, {-size.x * 0.5f + iconSize * 0.5f + 36.0f, 4.0f},
                  {iconSize, iconSize});
        textLeft = iconSize + 20.0f;
    }
    MakeWord("Caption", &obj, captionKey, {textLeft * 0.5f, 5.0f},
             {size.x - textLeft - 70.0f, size.y - 34.0f}, static_cast<int>(size.y * 0.42f), colours::WHITE);
    return button;
}

Button& MakeIconButton(const std::string& name, SceneObject* parent, Vec2 position, const std::string& icon,
                       const std::string& colour)
{
    // Both anchors are the parent's top-right corner, so a negative position moves the button
    // inwards.
    SceneObject& obj = MakeUI(name, parent, {1, 1}, {1, 1}, position, {150, 150});
    auto& image = obj.AddComponent<Image>();
    image.SetSprite(LoadSprite("UIRes/Buttons/btn_round_" + colour));
    auto& button = obj.AddComponent<Button>();
    button.SetTargetGraphic(&image);
    MakeImage("Icon", &obj, "UIRes/Icons/icon_" + icon, {0, 6}, {84, 84});
    return button;
}

PanelFrame MakePanel(const std::string& name, SceneObject& canvas, Vec2 size, int titleKey, bool withClose)
{
    PanelFrame frame;
    SceneObject& root = MakeUI(name, &canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // The backdrop dims the game and takes every touch, so nothing behind the panel reacts.
    auto& dim = root.AddComponent<Image>();
    dim.SetColor({0.12f, 0.08f, 0.16f, 0.62f});
    frame.root = &root;

    Image& card = MakeImage("Card", &root, "UIRes/Panels/panel", {0, 0}, size);
    // The card takes touches itself, so a touch on its empty area meets the card and not the
    // backdrop behind it.
    card.SetRaycastTarget(true);
    frame.card = &card.GetObject();
    card.GetObject().AddComponent<UIAdapt>();
    // The ribbon straddles the card's top edge. On a card 800 high its centre is at y = 390 and it
    // spans 315 to 465, which is 65 above the edge at 400.
    Image& ribbon = MakeImage("Ribbon", frame.card, "UIRes/Buttons/btn_orange", {0, size.y * 0.5f - 10.0f},
                              {size.x * 0.72f, 150});
    MakeWord("Title", &ribbon.GetObject(), titleKey, {0, 8}, {size.x * 0.72f - 90.0f, 96}, 64,
             colours::WHITE);
    if (withClose)
    {
        frame.closeButton = &MakeIconButton("CloseBtn", frame.card, {-30, -30}, "close", "red");
        // Only the button's own rect shrinks from 150 to 120; its icon keeps the size
        // MakeIconButton gave it.
        static_cast<RectTransform&>(frame.closeButton->GetTransform()).SetSizeDelta({120, 120});
    }
    // Hidden only after all parts are in place; the caller shows the panel through frame.root.
    root.SetActive(false);
    return frame;
}

} // namespace game::scene_ui
