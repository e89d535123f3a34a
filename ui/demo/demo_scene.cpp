/** @file
 * The builder of the framework demo scene: every object made by code, in the game's look
 * (the generated panels, ribbons, pill buttons, bar and fruit pictures).
 */
#include "engine/core/debug_log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "foundation/resource_manager.h"
#include "ui/demo/demo_main.h"
#include "ui/emoji_text.h"
#include "ui/mask_progress_bar.h"
#include "ui/recycler_layout_managers.h"
#include "ui/scene_util.h"
#include "ui/screen_adapter.h"

using namespace ui;

using namespace foundation;

using namespace engine;

namespace framework_demo
{
namespace
{
// Text colours: INK for words on the light panels and on the home layer, which has no backdrop of
// its own, and CREAM for subtitles over the dark backdrops of the other two layers.
constexpr Color INK = Color::FromBytes(0x3B, 0x27, 0x52);
constexpr Color CREAM = Color::FromBytes(0xFF, 0xF8, 0xEC);

// Loads the texture at `path` and wraps it in a new sprite with a centred pivot. A missing picture
// is logged and gives null; the builders pass that null on to the image, so one absent file does
// not stop the rest of the scene from being built.
std::shared_ptr<Sprite> Picture(const std::string& path, SpriteBorder border = {},
                                float pixelsPerUnit = 100.0f)
{
    auto texture = Resources::Load<Texture>(path);
    if (!texture)
    {
        DebugLog::LogError("missing picture \"" + path + "\"");
        return nullptr;
    }
    return Sprite::Create(texture, {}, {0.5f, 0.5f}, pixelsPerUnit, border, path);
}

/// Borders of the generated pictures (left, bottom, right, top), from the generator's list.
constexpr SpriteBorder BUTTON_BORDER{56, 60, 56, 48};
// Used by the large panels of all layers and of the dialog. The four values are in the texture's
// pixels, so they belong to the picture and must change with it, not with the size of the object
// that shows it.
constexpr SpriteBorder PANEL_BORDER{80, 80, 80, 80};
constexpr SpriteBorder HEADER_BORDER{48, 56, 48, 44};
constexpr SpriteBorder INNER_BORDER{36, 36, 36, 36};
// No bottom or top border: the bar pictures keep a 24 pixel cap at each end and have no fixed edge
// above or below.
constexpr SpriteBorder BAR_BORDER{24, 0, 24, 0};

// Makes a child of `parent` and places it. The meaning of `size` depends on the anchors: when both
// are the same point it is the plain width and height, and when they are apart it is added to the
// distance between them. Footer, for instance, spans the parent's width and passes -60, which
// makes it 60 narrower than the layer.
SceneObject& Ui(const std::string& name, SceneObject& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
                Vec2 size)
{
    SceneObject& object = CreateUIObject(name, &parent);
    RectTransform& rect = *GetRectTransform(object);
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return object;
}

// Both anchors sit on the parent's middle, so `position` is the offset from there (y grows
// upwards) and `size` does not follow the parent's size.
SceneObject& Centered(const std::string& name, SceneObject& parent, Vec2 position, Vec2 size)
{
    return Ui(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

// Stretches an object over its whole parent: the anchors go to the parent's corners and nothing is
// added to that. The object must already have a rect transform, as the pointer is used unchecked.
void Fill(SceneObject& object)
{
    RectTransform& rect = *GetRectTransform(object);
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
}

// Adds the image that draws `sprite` with its borders kept and its middle stretched. Pass false
// for `raycast` on decoration, so that it does not take taps; the pill buttons and the dialog's
// panel keep the default.
Image& Sliced(SceneObject& object, std::shared_ptr<Sprite> sprite, bool raycast = true)
{
    Image& image = object.AddComponent<Image>();
    image.SetSprite(std::move(sprite));
    image.SetType(Image::Type::Sliced);
    image.SetRaycastTarget(raycast);
    return image;
}

// Adds a child object with a centred text. It never takes taps itself, so that a tap on the words
// of a button reaches the button underneath.
Text& Label(SceneObject& parent, const std::string& text, int size, Color color, Vec2 position = {},
            Vec2 box = {0, 0}, FontStyle style = FontStyle::Bold)
{
    // A box with a positive width gives a centred label of that size. Otherwise the label covers
    // the parent and `position` shifts the whole of it, so {0, 6} on a button lifts the words by 6
    // without changing their width.
    SceneObject& object = box.x > 0 ? Centered("Label", parent, position, box)
                                    : Ui("Label", parent, {0, 0}, {1, 1}, position, {0, 0});
    Text& label = object.AddComponent<Text>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetFontStyle(style);
    label.SetAlignment(TextAnchor::MiddleCenter);
    label.SetRaycastTarget(false);
    return label;
}

/// A pill button of `colour` with a white label; `tag` picks its click animation.
SceneObject& PillButton(const std::string& name, SceneObject& parent, Vec2 position, Vec2 size,
                        const std::string& colour, const std::string& text, const char* tag)
{
    SceneObject& button = Centered(name, parent, position, size);
    button.SetTag(tag);
    // The sprite name is made from the colour: "green" loads UIRes/Buttons/btn_green. A colour
    // without such a picture leaves the button with a null sprite and a line in the log.
    Sliced(button, Picture("UIRes/Buttons/btn_" + colour, BUTTON_BORDER));
    Label(button, text, 50, Color::White(), {0, 6});
    return button;
}

// A 128 by 128 button drawn from one unsliced picture, without the click animation. It shows
// either an icon or a text: a non-empty `icon` wins and `text` is then ignored.
SceneObject& RoundButton(const std::string& name, SceneObject& parent, Vec2 position,
                         const std::string& colour, const std::string& icon, const std::string& text)
{
    SceneObject& button = Centered(name, parent, position, {128, 128});
    button.SetTag(SceneUtil::TAG_UI_BUTTON_NO_ANIM);
    button.AddComponent<Image>().SetSprite(Picture("UIRes/Buttons/btn_round_" + colour));
    if (!icon.empty())
    {
        SceneObject& glyph = Centered("Icon", button, {0, 6}, {76, 76});
        Image& image = glyph.AddComponent<Image>();
        image.SetSprite(Picture("UIRes/Icons/icon_" + icon));
        // As with Label, the glyph lets taps through to the button that holds it.
        image.SetRaycastTarget(false);
    }
    else
    {
        Label(button, text, 96, Color::White(), {0, 12});
    }
    return button;
}

/// The title ribbon at the top of a layer.
void Header(SceneObject& layer, const std::string& title, const std::string& subtitle, Color subtitleColor)
{
    // Both anchors are on the middle of the top edge, so the negative y values here are distances
    // down from the top, whatever the height of the screen.
    SceneObject& ribbon = Ui("Header", layer, {0.5f, 1}, {0.5f, 1}, {0, -170}, {860, 170});
    Sliced(ribbon, Picture("UIRes/Panels/panel_header", HEADER_BORDER), false);
    Label(ribbon, title, 76, Color::White(), {0, 8});
    SceneObject& sub = Ui("Subtitle", layer, {0.5f, 1}, {0.5f, 1}, {0, -300}, {960, 70});
    Label(sub, subtitle, 42, subtitleColor, {}, {0, 0}, FontStyle::Normal);
}

/// A strip along the layer's bottom edge: it rises above the banner with the layer.
void Footer(SceneObject& layer, const std::string& text)
{
    // The anchors run along the bottom edge from corner to corner: the strip is as wide as the
    // layer less 60, and 130 high.
    SceneObject& footer = Ui("Footer", layer, {0, 0}, {1, 0}, {0, 80}, {-60, 130});
    Sliced(footer, Picture("UIRes/Panels/panel_inner", INNER_BORDER), false);
    Label(footer, text, 40, INK, {}, {0, 0}, FontStyle::Normal);
}

// Starts a layer's template, the object tree that a layer is later made from. The rect transform
// has to be put in before Fill, which needs one, and before children are added that are placed
// against it.
SceneObject& LayerRoot(const std::string& name)
{
    SceneObject& root = SceneObject::CreateTemplate(name);
    root.ReplaceTransform<RectTransform>();
    Fill(root);
    return root;
}

// Builds the template of the entrance layer: header, card with buttons and progress bar, footer.
// The layer component is added first so that its references to the caption and the bar can be
// filled in as those objects are made.
SceneObject& BuildHome()
{
    SceneObject& root = LayerRoot(HOME);
    DemoHomeLayer& layer = root.AddComponent<DemoHomeLayer>();
    Header(root, "Kelvaro UI", "Layers, dialogs and key-frame animations", INK);

    SceneObject& card = Centered("Card", root, {0, -10}, {900, 1040});
    Sliced(card, Picture("UIRes/Panels/panel", PANEL_BORDER), false);
    // The four buttons are 155 apart (400, 245, 90, -65) and 140 high, which leaves a gap of 15.
    // An added button needs another step of 155 and room above the bar at -230.
    PillButton("OpenLayer", card, {0, 400}, {640, 140}, "green", "Open layer", SceneUtil::TAG_UI_BUTTON);
    PillButton("ShowDialog", card, {0, 245}, {640, 140}, "blue", "Show dialog", SceneUtil::TAG_UI_BUTTON);
    PillButton("Banner", card, {0, 90}, {640, 140}, "orange", "Banner on / off",
               SceneUtil::TAG_UI_BUTTON_ALIGNED);
    PillButton("OpenLists", card, {0, -65}, {640, 140}, "purple", "Lists and emoji",
               SceneUtil::TAG_UI_BUTTON);

    // The progress bar: a track, a fill window over the full bar, and a knob at the fill's end.
    SceneObject& bar = Centered("ProgressBar", card, {0, -230}, {620, 56});
    Sliced(bar, Picture("UIRes/Common/bar_track", BAR_BORDER), false);
    // Starts with no width; the progress component gets this rectangle as its mask below.
    SceneObject& fill = Ui("Fill", bar, {0, 0.5f}, {0, 0.5f}, {0, 0}, {0, 56});
    // The pivot is the left end, the same point the fill is anchored to. Widening the rectangle
    // therefore extends it to the right; with a centred pivot half of the growth would stick out
    // to the left of the track.
    GetRectTransform(fill)->SetPivot({0, 0.5f});
    Sliced(fill, Picture("UIRes/Common/bar_fill_gold", BAR_BORDER), false);
    SceneObject& thumb = Ui("Thumb", bar, {0, 0.5f}, {0, 0.5f}, {0, 0}, {84, 84});
    Image& knob = thumb.AddComponent<Image>();
    knob.SetSprite(Picture("UIRes/Common/bar_thumb"));
    knob.SetRaycastTarget(false);
    MaskProgressBar& progress = bar.AddComponent<MaskProgressBar>();
    progress.m_Bar = Handle<RectTransform>(GetRectTransform(bar));
    progress.m_Mask = Handle<RectTransform>(GetRectTransform(fill));
    progress.m_Thumb = Handle<RectTransform>(GetRectTransform(thumb));
    // Must agree with the number in the caption made below, which is a fixed text here and is not
    // worked out from this value.
    progress.m_Progress = 40;
    SceneObject& caption = Centered("ProgressText", card, {0, -320}, {600, 70});
    layer.progressText = Handle<Text>(&Label(caption, "Progress 40%", 44, INK));
    layer.progressBar = Handle<MaskProgressBar>(&progress);
    // The empty icon name makes RoundButton draw the minus sign as text, while the plus has a
    // picture of its own.
    RoundButton("Minus", card, {-220, -420}, "red", "", "\u2212");
    RoundButton("Plus", card, {220, -420}, "green", "plus", "");

    // The card's layout per aspect: full size on tall screens, smaller on squat ones.
    ScreenAdapter& adapter = card.AddComponent<ScreenAdapter>();
    // The adapter and the code below work on the same rectangle. Copy takes the layout as it is at
    // the moment of the call, so each change of scale or position must stand before the Copy it is
    // meant for.
    RectTransform& cardRect = *GetRectTransform(card);
    adapter.Copy(7); // 9:16
    adapter.Copy(9); // 9:19
    // At 0.74 the card of 900 by 1040 takes up 666 by about 770, and it moves down to stay clear
    // of the header, which is not scaled.
    cardRect.SetLocalScale({0.74f, 0.74f, 1});
    cardRect.SetAnchoredPosition({0, -80});
    adapter.Copy(5); // 3:4
    // Back to the first values, so that the template itself is left at full size and not in the
    // squat layout.
    cardRect.SetLocalScale({1, 1, 1});
    cardRect.SetAnchoredPosition({0, -10});

    Footer(root, "The bottom edge rises above the banner");
    return root;
}

// Builds the template of the layer that is pushed over the home layer. Its body holds a grid of
// nine fruits and two buttons; the header and footer stay outside the body, so scaling the body
// for squat screens leaves them at their edges.
SceneObject& BuildSecond()
{
    SceneObject& root = LayerRoot(SECOND);
    root.AddComponent<DemoSecondLayer>();
    // Made before the header and the body, so that it comes first among the children and lies
    // behind them.
    SceneObject& back = Ui("Backdrop", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Image& backdrop = back.AddComponent<Image>();
    backdrop.SetColor(Color::FromBytes(0x5B, 0x3F, 0x8C));
    Header(root, "Second layer", "Pushed on the stack; Escape pops it", CREAM);

    // The body (fruits and buttons) is adapted to the screen's aspect like the home card.
    SceneObject& body = Centered("Body", root, {0, 0}, {900, 1300});
    SceneObject& panel = Centered("Fruits", body, {0, 40}, {900, 900});
    Sliced(panel, Picture("UIRes/Panels/panel", PANEL_BORDER), false);
    for (int level = 0; level < 9; ++level)
    {
        // Levels fill the grid row by row from the top left. Level 0 is at (-250, 260), level 4 in
        // the middle at (0, 10) and level 5 at (250, 10): the row is subtracted because y grows
        // upwards, and the 10 lifts the whole grid a little.
        const int column = level % 3;
        const int row = level / 3;
        SceneObject& slot = Centered("Slot" + std::to_string(level), panel,
                                     {(column - 1) * 250.0f, (1 - row) * 250.0f + 10}, {220, 220});
        Sliced(slot, Picture("UIRes/Panels/slot", {44, 44, 44, 44}), false);
        SceneObject& fruit = Centered("Fruit", slot, {0, 0}, {170, 170});
        Image& image = fruit.AddComponent<Image>();
        // The nine slots show fruit_2 to fruit_10; the two lowest pictures are left out.
        image.SetSprite(Picture("Fruits/skin0/fruit_" + std::to_string(level + 2)));
        image.SetRaycastTarget(false);
    }
    PillButton("Back", body, {-230, -560}, {400, 150}, "red", "Back", SceneUtil::TAG_UI_BUTTON);
    PillButton("ShowDialog", body, {230, -560}, {400, 150}, "blue", "Dialog", SceneUtil::TAG_UI_BUTTON);
    ScreenAdapter& adapter = body.AddComponent<ScreenAdapter>();
    RectTransform& bodyRect = *GetRectTransform(body);
    // The same three slots as on the home card. The position is not touched, as the body is
    // centred in both layouts; at 0.72 its height of 1300 becomes 936.
    adapter.Copy(7);
    adapter.Copy(9);
    bodyRect.SetLocalScale({0.72f, 0.72f, 1});
    adapter.Copy(5);
    bodyRect.SetLocalScale({1, 1, 1});
    Footer(root, "This layer is lifted above the banner too");
    return root;
}

/// The templates of the list's rows (a row and a section title) and of the grid's cells.
std::vector<Handle<SceneObject>> ListPrefabs(bool cells)
{
    // Makes the root of one template. Unlike LayerRoot it has a fixed size and does not fill a
    // parent, since many copies are laid out side by side in a scroll view.
    const auto root = [](const std::string& name, Vec2 size) -> SceneObject&
    {
        SceneObject& prefab = SceneObject::CreateTemplate(name);
        prefab.ReplaceTransform<RectTransform>().SetSizeDelta(size);
        return prefab;
    };
    // The grid has one kind of cell, so its vector has one entry. For the list the order is fixed:
    // the row is at index 0 and the section title at index 1.
    if (cells)
    {
        SceneObject& cell = root("Cell", {110, 110});
        Sliced(cell, Picture("UIRes/Panels/slot", {44, 44, 44, 44}), false);
        // The icon has no sprite yet: what it shows depends on the item the copy stands for.
        Image& icon = Centered("Icon", cell, {0, 0}, {84, 84}).AddComponent<Image>();
        icon.SetRaycastTarget(false);
        return {Handle<SceneObject>(&cell)};
    }
    SceneObject& row = root("Row", {900, 96});
    Sliced(row, Picture("UIRes/Panels/panel_inner", INNER_BORDER), false);
    Image& icon = Ui("Icon", row, {0, 0.5f}, {0, 0.5f}, {60, 0}, {76, 76}).AddComponent<Image>();
    icon.SetRaycastTarget(false);
    Text& title = Label(row, "", 44, INK, {0, 0}, {0, 0}, FontStyle::Normal);
    // Label names its object "Label". Row and section both rename it, so that the text is found
    // under the same name in either template.
    title.GetObject().SetName("Title");
    title.SetAlignment(TextAnchor::MiddleLeft);
    // The label covers the row, so moving its left edge to 120 is enough to clear the icon, which
    // sits at 60 and is 76 wide. The right edge stays at the end of the row.
    GetRectTransform(title.GetObject())->SetOffsetMin({120, 0});
    SceneObject& section = root("Section", {900, 120});
    Sliced(section, Picture("UIRes/Panels/panel_header", HEADER_BORDER), false);
    Text& heading = Label(section, "", 52, Color::White(), {0, 6});
    heading.GetObject().SetName("Title");
    return {Handle<SceneObject>(&row), Handle<SceneObject>(&section)};
}

// Builds the template of the lists layer: a long list, a two-row grid and three emoji texts,
// stacked in one body. The layer component receives the views, the item templates and the fruit
// sprites.
SceneObject& BuildLists()
{
    SceneObject& root = LayerRoot(LISTS);
    DemoListsLayer& layer = root.AddComponent<DemoListsLayer>();
    SceneObject& back = Ui("Backdrop", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    back.AddComponent<Image>().SetColor(Color::FromBytes(0x4A, 0x3A, 0x7A));
    Header(root, "Lists", "10,000 rows, a grid and emoji texts", CREAM);
    // The index in the vector is the number of the fruit, 0 to 10. A picture that fails to load
    // still adds a null entry, so the ones after it keep their index.
    for (int level = 0; level < 11; ++level)
        layer.fruitSprites.push_back(Picture("Fruits/skin0/fruit_" + std::to_string(level)));

    SceneObject& body = Centered("Body", root, {0, -70}, {1000, 1460});
    SceneObject& listPanel = Centered("ListPanel", body, {0, 370}, {1000, 720});
    Sliced(listPanel, Picture("UIRes/Panels/panel", PANEL_BORDER), false);
    RecyclerSetup list =
        CreateRecyclerScroll(listPanel, "List", {920, 640}, true, &AddLayoutManager<LinearLayoutManager>);
    // The cast is unchecked and holds because the call above asked for a LinearLayoutManager;
    // change both together. The same goes for the grid below.
    auto& rows = static_cast<LinearLayoutManager&>(*list.layoutManager);
    // With neither control nor expansion of the height, items keep the heights of their templates,
    // 96 for a row and 120 for a section title.
    rows.SetChildControlHeight(false);
    rows.SetChildForceExpandHeight(false);
    rows.SetSpacing(8);
    layer.list = list.view;
    layer.rowPrefabs = ListPrefabs(false);
    // A child of the scrolled content, so that it moves along with the rows. It is as high as a
    // row and starts inactive, so nothing glows before a row is moved.
    SceneObject& effect = Ui("MovingGlow", list.content->GetObject(), {0, 1}, {0, 1}, {0, 0}, {920, 96});
    Sliced(effect, Picture("UIRes/Panels/slot_selected", {48, 48, 48, 48}), false);
    effect.SetActive(false);
    list.view->m_MovingItemEffect = &effect;

    SceneObject& gridPanel = Centered("GridPanel", body, {0, -110}, {1000, 290});
    Sliced(gridPanel, Picture("UIRes/Panels/panel", PANEL_BORDER), false);
    RecyclerSetup grid =
        CreateRecyclerScroll(gridPanel, "Grid", {920, 230}, false, &AddLayoutManager<GridLayoutManager>);
    // Two rows of 110 with a gap of 8 take 228, which just fits the view's height of 230. A larger
    // cell or gap needs a higher view and panel.
    auto& cells = static_cast<GridLayoutManager&>(*grid.layoutManager);
    cells.SetStartAxis(GridLayoutManager::Axis::Vertical);
    cells.SetConstraint(GridLayoutManager::Constraint::FixedRowCount);
    cells.SetConstraintCount(2);
    cells.SetCellSize({110, 110});
    cells.SetSpacing({8, 8});
    layer.grid = grid.view;
    layer.cellPrefabs = ListPrefabs(true);

    SceneObject& emojiPanel = Centered("EmojiPanel", body, {0, -420}, {1000, 300});
    Sliced(emojiPanel, Picture("UIRes/Panels/panel", PANEL_BORDER), false);
    // Markup read by EmojiText: <t=type,id> puts a picture, face or button into the line, and
    // <t=4,text,colour> a link with its own words and hex colour. A tag that does not parse is
    // shown as it is written.
    const char* lines[] = {"Earn <t=1,1> 120 and <t=1,3> 3 today <t=2,2>",
                           "Read the <t=4,Rules of play,3366ff> first <t=2,1>",
                           "Tap <t=3,1> for more, <t=3,2> to play <t=2,3>"};
    for (int i = 0; i < 3; ++i)
    {
        // The lines stand at 80, 0 and -80 around the middle of the panel.
        SceneObject& row =
            Centered("Emoji" + std::to_string(i), emojiPanel, {0, 80.0f - 80.0f * i}, {900, 76});
        EmojiText& text = row.AddComponent<EmojiText>();
        // Set before the text, because SetText sizes the tags' gaps from the font size of that
        // moment. A later change would make LateUpdate parse the whole text again.
        text.SetFontSize(40);
        text.SetColor(INK);
        text.SetAlignment(TextAnchor::MiddleLeft);
        text.SetRaycastTarget(false);
        text.SetText(lines[i]);
        layer.emojiTexts.emplace_back(&text);
    }

    PillButton("Back", body, {-330, -660}, {300, 130}, "red", "Back", SceneUtil::TAG_UI_BUTTON);
    PillButton("Jump", body, {0, -660}, {300, 130}, "blue", "Row 5000", SceneUtil::TAG_UI_BUTTON);
    PillButton("Move", body, {330, -660}, {300, 130}, "green", "Move 3", SceneUtil::TAG_UI_BUTTON);
    // Smaller on squat screens, like the other layers' bodies.
    ScreenAdapter& adapter = body.AddComponent<ScreenAdapter>();
    RectTransform& bodyRect = *GetRectTransform(body);
    adapter.Copy(7);
    adapter.Copy(9);
    // At 0.64 the body's height of 1460 becomes about 934, and it moves down from -70 to -150.
    bodyRect.SetLocalScale({0.64f, 0.64f, 1});
    bodyRect.SetAnchoredPosition({0, -150});
    adapter.Copy(5);
    // Scale and position both go back, as both were changed for the squat layout.
    bodyRect.SetLocalScale({1, 1, 1});
    bodyRect.SetAnchoredPosition({0, -70});
    return root;
}

// Builds the dialog's template. The names "mask", "content", "buttons" and the two button
// constants are part of the contract: Dialog and GeneralDialog look these children up by name, and
// a renamed one is simply not found.
SceneObject& BuildDialog()
{
    SceneObject& root = LayerRoot("DemoDialog");
    DemoDialog& dialog = root.AddComponent<DemoDialog>();
    // These sprites decide more than the look. GeneralDialog hides a button whose sprite is null
    // and sizes the others from the sprite, so the 320 by 160 given to the buttons below is
    // replaced once the dialog awakes.
    dialog.m_ButtonNegativeBg = Picture("UIRes/Buttons/btn_grey", BUTTON_BORDER, 70.0f);
    dialog.m_ButtonPositiveBg = Picture("UIRes/Buttons/btn_green", BUTTON_BORDER, 70.0f);
    // An empty rectangle over the whole dialog that draws nothing. Dialog::AddMask puts its strips
    // in here, before the panel among the children and so behind it.
    SceneObject& mask = Ui("mask", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    (void)mask;
    SceneObject& panel = Centered("panel", root, {0, 0}, {840, 640});
    // Keeps the raycast on, so that taps on the panel end there and do not reach the layer below.
    Sliced(panel, Picture("UIRes/Panels/panel", PANEL_BORDER));
    // The panel reaches up to 320 from its middle, so a ribbon placed at 300 lies across its top
    // edge.
    SceneObject& title = Centered("title", panel, {0, 300}, {620, 130});
    Sliced(title, Picture("UIRes/Panels/panel_header", HEADER_BORDER), false);
    Label(title, "Message", 60, Color::White(), {0, 6});
    SceneObject& content = Centered("content", panel, {0, 50}, {720, 260});
    // Left without words: ApplyResource writes the dialog's message into it.
    Text& text = content.AddComponent<Text>();
    text.SetFontSize(44);
    text.SetColor(INK);
    text.SetAlignment(TextAnchor::MiddleCenter);
    text.SetRaycastTarget(false);
    SceneObject& buttons = Centered("buttons", panel, {0, -190}, {720, 180});
    SceneObject& negative = PillButton(GeneralDialog::BUTTON_NEGATIVE, buttons, {-180, 0}, {320, 160}, "grey",
                                       "Close", SceneUtil::TAG_UI_BUTTON);
    SceneObject& positive = PillButton(GeneralDialog::BUTTON_POSITIVE, buttons, {180, 0}, {320, 160}, "green",
                                       "+10", SceneUtil::TAG_UI_BUTTON);
    (void)negative;
    (void)positive;
    return root;
}

// Loads a key-frame animation by its bare name: "layer_enter" is read from Animation/layer_enter.
std::shared_ptr<TextAsset> Animation(const char* name)
{
    return ResourceManager::LoadResource<TextAsset>(std::string("Animation/") + name, true, true);
}

// Builds the running scene: a canvas with the background and the layer container, and the stack
// component that gets the templates and animations. Everything stays inactive until the last line.
void BuildScene()
{
    SceneObject& main = SceneObject::Create("Main");
    main.SetActive(false); // every reference set before its creation step
    DemoMain& stack = main.AddComponent<DemoMain>();
    SceneObject& canvas = CreateCanvas("Canvas", &main);
    // Comes before the container among the canvas's children, so the layers are drawn over it.
    SceneObject& background = Centered("Background", canvas, {0, 0}, {1080, 1920});
    Image& backdrop = background.AddComponent<Image>();
    backdrop.SetSprite(Picture("Field/background", {}, 50.0f));
    backdrop.SetRaycastTarget(false);
    // Covers the canvas, so that a layer put inside it, whose root fills its parent, covers the
    // canvas as well.
    SceneObject& container = Ui("Layers", canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    stack.m_Canvas = Handle<Canvas>(canvas.GetComponent<Canvas>());
    stack.m_Container = Handle<Transform>(&container.GetTransform());
    stack.m_LayerDefaultEnterAnimation = Animation("layer_enter");
    stack.m_LayerDefaultExitAnimation = Animation("layer_exit");
    stack.m_DialogDefaultEnterAnimation = Animation("dialog_enter");
    stack.m_DialogDefaultExitAnimation = Animation("dialog_exit");
    stack.m_BasicSortingOrder = 10;
    stack.m_Layers.emplace_back(BuildHome().GetComponent<LayerMain>());
    // Must directly follow the home layer, since back() is whatever was added last; moved down, it
    // would make another layer the entrance.
    stack.m_EntranceLayer = stack.m_Layers.back();
    stack.m_Layers.emplace_back(BuildSecond().GetComponent<LayerMain>());
    stack.m_Layers.emplace_back(BuildLists().GetComponent<LayerMain>());
    // The dialog is not one of the stack's layers. It is kept in the dialog registry under its
    // path, where Dialog::Show finds it by that name.
    RegisterDialogTemplate(DIALOG_TEMPLATE, BuildDialog());
    main.SetActive(true);
}
} // namespace

// Hands over the builder without calling it, so no object or picture is made here.
void RegisterFrameworkDemoScene()
{
    SceneManager::Register(SCENE, BuildScene);
}

} // namespace framework_demo
