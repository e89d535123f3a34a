/*
 * Builds the game's panels in code under one canvas and connects them to the HUD. `BuildPanels`
 * runs one builder after another; a typical builder makes a frame, fills its card, adds the
 * panel's component, gives that component handles to the texts, images and buttons it will drive,
 * guards the root and stores the panel in `MainMenu`. The language panel goes to the settings
 * panel instead, and the two message boxes are reached through their own static instances.
 * Repeated items such as slots and rows are passed on as `GameObjContainer` lists, whose order is
 * a contract between builder and panel.
 */
#include "screens/panels_scene.h"

#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/horizontal_or_vertical_layout_group.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/render/animation_clip.h"
#include "engine/render/animator.h"
#include "game/game_obj_container.h"
#include "game/game_types.h"
#include "game/logic_ctrl.h"
#include "game/scene_ui.h"
#include "screens/back_key.h"
#include "screens/congratulation_panel.h"
#include "screens/game_win_panel.h"
#include "screens/language_panel.h"
#include "screens/main_menu.h"
#include "screens/message_box.h"
#include "screens/net_error_panel.h"
#include "screens/panel_guard.h"
#include "screens/price_info_panel.h"
#include "screens/rating_panel.h"
#include "screens/respawn_panel.h"
#include "screens/setting_panel.h"
#include "screens/skin_panel.h"
#include "screens/toggle_button.h"
#include "screens/word_keys.h"

#include <string>

namespace game
{
namespace
{
using namespace engine;
using namespace scene_ui;
namespace w = words;

// Levels count from 0 to `MAX_LEVEL` inclusive, hence the one more. The grids that use it are laid
// out for twelve items.
constexpr int LEVEL_COUNT = MAX_LEVEL + 1;

// Attaches a list of an item's parts to the item itself. The order in the braces becomes the index
// in `GameObjList`, so reordering a call below changes what its panel finds at each index.
GameObjContainer& Container(SceneObject& obj, std::initializer_list<SceneObject*> parts)
{
    auto& container = obj.AddComponent<GameObjContainer>();
    for (SceneObject* part : parts)
        container.GameObjList.emplace_back(part);
    return container;
}

/// Guards a panel as it opens (`PanelGuard`): a transparent cover over its content takes the
/// presses of its first half second; `back` is what the back key presses (none: nothing).
void Guard(SceneObject& root, Button* back)
{
    // Anchors from 0 to 1 with no offset stretch the cover over the whole root, so it lies over
    // the card and its buttons. `PanelGuard` brings it to the front again at each opening and
    // switches it off when the guard time ends.
    SceneObject& cover = MakeUI("PressGuard", &root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    cover.AddComponent<Image>().SetColor(Color::Clear());
    auto& guard = root.AddComponent<PanelGuard>();
    guard.shield = cover;
    guard.backButton = back;
}

/// A slowly turning glow and a fruit that pops in: the celebrations' centrepiece.
Image& MakeShowcase(SceneObject& card, Vec2 position)
{
    Image& glow = MakeImage("Glow", &card, "Effects/glow", position, {560, 560});
    glow.SetColor({1.0f, 0.86f, 0.45f, 0.9f});
    auto spin = std::make_shared<AnimationClip>("Spin");
    // A full turn of -360 degrees in 6 seconds is 60 degrees a second. The end angle looks the
    // same as the start, so the loop shows no jump.
    spin->RotationZ("", {{0.0f, 0.0f}, {6.0f, -360.0f}});
    spin->SetLoop(true);
    auto& spinner = glow.GetObject().AddComponent<Animator>();
    spinner.AddState("Spin", spin);
    spinner.Play("Spin");

    // Made after the glow at the same position, so it is drawn over it. This is the image
    // returned, which the caller hands to its panel to set the picture.
    Image& fruit = MakeImage("Fruit", &card, "UIRes/default", position, {340, 340});
    fruit.SetPreserveAspect(true);
    auto pop = std::make_shared<AnimationClip>("Pop");
    // Grows from 0.2 to 1.15 in the first quarter second, then settles at 1 by 0.4 seconds. It
    // must not loop, or the fruit would keep popping.
    pop->Scale("", {{0.0f, {0.2f, 0.2f, 1}}, {0.25f, {1.15f, 1.15f, 1}}, {0.4f, {1, 1, 1}}});
    pop->SetLoop(false);
    auto& popper = fruit.GetObject().AddComponent<Animator>();
    popper.AddState("Pop", pop);
    popper.Play("Pop");
    return fruit;
}

// The revive offer: a countdown ring with the seconds in its middle, a button that plays a video
// and one that declines. The panel gets the ring as `maskImage` and the number as `timeLeftText`.
void BuildRespawnPanel(SceneObject& canvas, MainMenu& menu)
{
    PanelFrame frame = MakePanel("RespawnPanel", canvas, {860, 1060}, w::CONTINUE_TITLE, false);
    SceneObject& card = *frame.card;
    MakeParagraph("Hint", &card, w::REVIVE_HINT, {0, 300}, {700, 150}, 48, colours::SOFT);
    MakeImage("Track", &card, "UIRes/Common/timer_track", {0, 20}, {340, 340});
    // Same place and size as the track made just before, so wherever the ring is not filled the
    // track shows through. The number is made after both and stays on top.
    Image& ring = MakeImage("Ring", &card, "UIRes/Common/timer_ring", {0, 20}, {340, 340});
    ring.SetType(Image::Type::Filled);
    ring.SetFillMethod(Image::FillMethod::Radial360);
    ring.SetFillOrigin(2); // from the top
    ring.SetFillClockwise(true);
    ring.SetColor({1.0f, 0.62f, 0.2f, 1.0f});
    Text& left = MakeLabel("TimeLeft", &card, {0, 26}, {240, 200}, 150, colours::BROWN);

    auto& panel = frame.root->AddComponent<RespawnPanel>();
    panel.adBtn = MakePillButton("AdBtn", &card, {0, -270}, {600, 150}, "green", w::REVIVE, "video");
    panel.thanksBtn = MakePillButton("ThanksBtn", &card, {0, -420}, {440, 110}, "grey", w::NO_THANKS);
    panel.timeLeftText = left;
    panel.maskImage = ring;
    // Back declines, as "No, thanks" does (and only once that shows).
    Guard(*frame.root, panel.thanksBtn.Get());
    menu.respawnPanel = panel;
}

// The result panel: score and best score on top, the fruits left on the board below, then the
// coins earned and the two ways on. The texts get their values from the panel; only fixed words
// are set here.
void BuildGameWinPanel(SceneObject& canvas, MainMenu& menu)
{
    PanelFrame frame = MakePanel("GameWinPanel", canvas, {920, 1440}, w::GAME_OVER, false);
    SceneObject& card = *frame.card;
    auto& panel = frame.root->AddComponent<GameWinPanel>();

    // Score and best score side by side.
    for (int i = 0; i < 2; ++i)
    {
        // The boxes are 380 wide and centred at -210 and 210, so they end at -20 and start at 20,
        // which leaves a gap of 40.
        const float x = i == 0 ? -210.0f : 210.0f;
        Image& box = MakeImage(i == 0 ? "ScoreBox" : "BestBox", &card, "UIRes/Panels/panel_inner", {x, 430},
                               {380, 220});
        MakeWord("Label", &box.GetObject(), i == 0 ? w::SCORE : w::BEST, {0, 60}, {340, 70}, 46,
                 colours::SOFT);
        Text& value = MakeLabel("Value", &box.GetObject(), {0, -30}, {340, 110}, 88, colours::BROWN);
        if (i == 0)
            panel.currentScoreText = value;
        else
        {
            panel.bestScoreText = value;
            MakeImage("Trophy", &box.GetObject(), "UIRes/Icons/icon_trophy", {-150, 60}, {64, 64});
        }
    }

    // The fruits left on the board: two rows of six slots.
    MakeWord("FruitsLabel", &card, w::FRUITS_LEFT, {0, 265}, {760, 70}, 46, colours::SOFT);
    for (int i = 0; i < LEVEL_COUNT; ++i)
    {
        // Slots fill row by row: `i % 6` is the column and `i / 6` the row. Slot 7 is column 1 of
        // row 1, so x is -350 + 140 = -210 and y is 140 - 190 = -50. A third row would come to y
        // -240, onto the total box at -200.
        const float x = -350.0f + 140.0f * static_cast<float>(i % 6);
        const float y = 140.0f - 190.0f * static_cast<float>(i / 6);
        Image& slot = MakeImage("Slot" + std::to_string(i), &card, "UIRes/Panels/slot", {x, y}, {128, 170});
        Image& picture = MakeImage("Fruit", &slot.GetObject(), "UIRes/default", {0, 22}, {104, 104});
        picture.SetPreserveAspect(true);
        // The slot's list holds the picture at index 0 and this count at index 1.
        Text& count = MakeLabel("Count", &slot.GetObject(), {0, -56}, {120, 48}, 40, colours::BROWN);
        panel.fruitList.emplace_back(
            &Container(slot.GetObject(), {&picture.GetObject(), &count.GetObject()}));
    }

    // The total, shown once every slot has appeared.
    Image& total = MakeImage("Total", &card, "UIRes/Panels/panel_inner", {0, -200}, {760, 150});
    MakeWord("Label", &total.GetObject(), w::COINS_EARNED, {-120, 0}, {440, 80}, 50, colours::SOFT);
    MakeImage("Coin", &total.GetObject(), "UIRes/Icons/icon_coin", {150, 0}, {90, 90});
    panel.totalGoldText = MakeLabel("Value", &total.GetObject(), {270, 0}, {180, 100}, 72, colours::BROWN);
    // The whole box is handed over, so its label, coin and value appear and vanish together.
    panel.totalObj = total.GetObject();

    panel.adButton = MakePillButton("AdBtn", &card, {0, -380}, {620, 150}, "green", w::DOUBLE, "video");
    // Sits on the upper right corner of the video button but is a child of the card, not of the
    // button. Hiding the button therefore leaves it on show, which is why the panel gets its own
    // handle to it.
    Image& badge = MakeImage("Double", &card, "UIRes/Buttons/btn_round_yellow", {290, -320}, {120, 120});
    MakeLabel("X2", &badge.GetObject(), {0, 6}, {100, 70}, 54, colours::BROWN).SetText("x2");
    panel.doubleObj = badge.GetObject();
    panel.restartButton =
        MakePillButton("RestartBtn", &card, {0, -560}, {520, 140}, "orange", w::PLAY_AGAIN, "restart");
    // The result's only way out that plays no video.
    Guard(*frame.root, panel.restartButton.Get());
    menu.gameWinPanel = panel;
}

// Shows the new fruit in the showcase. The frame is made without a close button, so the pill
// button is the one way out and also serves the back key.
void BuildCongratulationPanel(SceneObject& canvas, MainMenu& menu)
{
    PanelFrame frame = MakePanel("CongratulationPanel", canvas, {860, 1000}, w::CONGRATULATIONS, false);
    SceneObject& card = *frame.card;
    MakeWord("Subtitle", &card, w::NEW_FRUIT, {0, 330}, {720, 90}, 60, colours::SOFT);
    auto& panel = frame.root->AddComponent<CongratulationPanel>();
    panel.fruitImage = MakeShowcase(card, {0, 30});
    panel.closeButton = MakePillButton("CloseBtn", &card, {0, -370}, {520, 140}, "green", w::CONTINUE);
    Guard(*frame.root, panel.closeButton.Get());
    menu.congratulationPanel = panel;
}

// Built like the congratulation panel, with its own words and a narrower button. It is stored in
// `newSkinPanel`, a handle of its own, so the two can be opened independently.
void BuildNewSkinPanel(SceneObject& canvas, MainMenu& menu)
{
    PanelFrame frame = MakePanel("NewSkinPanel", canvas, {860, 1000}, w::NEW_SKIN, false);
    SceneObject& card = *frame.card;
    MakeWord("Subtitle", &card, w::NEW_SKIN_HINT, {0, 330}, {720, 90}, 52, colours::SOFT);
    auto& panel = frame.root->AddComponent<NewSkinPanel>();
    panel.fruitImage = MakeShowcase(card, {0, 30});
    panel.closeButton = MakePillButton("CloseBtn", &card, {0, -370}, {440, 140}, "green", w::OK);
    Guard(*frame.root, panel.closeButton.Get());
    menu.newSkinPanel = panel;
}

// The list of what each fruit is worth: one row for each level, with its picture, a coin and the
// value.
void BuildPriceInfoPanel(SceneObject& canvas, MainMenu& menu)
{
    PanelFrame frame = MakePanel("PriceInfoPanel", canvas, {900, 1400}, w::FRUIT_VALUES);
    SceneObject& card = *frame.card;
    MakeParagraph("Hint", &card, w::FRUIT_VALUES_HINT, {0, 480}, {740, 130}, 44, colours::SOFT);
    auto& panel = frame.root->AddComponent<PriceInfoPanel>();
    // The frame's close button is dereferenced here, so this panel must be made with one;
    // `MakePanel` is called without the `false` that the panels above pass.
    panel.closeButton = *frame.closeButton;
    for (int i = 0; i < LEVEL_COUNT; ++i)
    {
        const float x = i < 6 ? -200.0f : 200.0f;
        // Here the levels run down the left column first, then down the right one, unlike the
        // result panel's rows. Level 8 has `8 % 6 = 2`, so it is the third row on the right: x
        // 200, y 330 - 300 = 30.
        const float y = 330.0f - 150.0f * static_cast<float>(i % 6);
        Image& row =
            MakeImage("Row" + std::to_string(i), &card, "UIRes/Panels/panel_inner", {x, y}, {370, 132});
        Image& picture = MakeImage("Fruit", &row.GetObject(), "UIRes/default", {-120, 0}, {104, 104});
        picture.SetPreserveAspect(true);
        MakeImage("Coin", &row.GetObject(), "UIRes/Icons/icon_coin", {10, 0}, {64, 64});
        Text& value = MakeLabel("Value", &row.GetObject(), {105, 0}, {130, 80}, 56, colours::BROWN);
        // Picture at index 0, value at index 1; the coin is decoration and is not listed.
        panel.fruitList.emplace_back(&Container(row.GetObject(), {&picture.GetObject(), &value.GetObject()}));
    }
    Guard(*frame.root, frame.closeButton);
    menu.priceInfoPanel = panel;
}

// The skin shop: the wallet on top, a two-column grid of skins, and below it one area for buying
// and another for equipping, which share the same place.
void BuildSkinPanel(SceneObject& canvas, MainMenu& menu)
{
    PanelFrame frame = MakePanel("SkinPanel", canvas, {940, 1480}, w::SKINS);
    SceneObject& card = *frame.card;
    auto& panel = frame.root->AddComponent<SkinPanel>();
    panel.closeButton = *frame.closeButton;

    Image& wallet = MakeImage("Gold", &card, "UIRes/Panels/panel_inner", {0, 520}, {360, 110});
    MakeImage("Coin", &wallet.GetObject(), "UIRes/Icons/icon_coin", {-120, 0}, {80, 80});
    panel.goldText = MakeLabel("Value", &wallet.GetObject(), {40, 0}, {240, 90}, 60, colours::BROWN);

    for (int skin = 0; skin < LogicCtrl::SKIN_COUNT; ++skin)
    {
        const float x = skin % 2 == 0 ? -210.0f : 210.0f;
        // Even skins go left and odd ones right, with a new row after each pair. Skin 3 is at x
        // 210, y 250 - 400 = -150. The areas centred at -470 leave room for two such rows.
        const float y = 250.0f - 400.0f * static_cast<float>(skin / 2);
        Image& slot =
            MakeImage("Skin" + std::to_string(skin), &card, "UIRes/Panels/slot", {x, y}, {360, 360});
        // The slot must take presses itself, since it is the object that carries the button.
        slot.SetRaycastTarget(true);
        auto& select = slot.GetObject().AddComponent<Button>();
        select.SetTargetGraphic(&slot);
        Image& picture = MakeImage("Fruit", &slot.GetObject(), "UIRes/default", {0, 0}, {250, 250});
        picture.SetPreserveAspect(true);
        Image& cover = MakeImage("Lock", &slot.GetObject(), "UIRes/Panels/lock_cover", {0, 0}, {330, 330});
        Image& marker =
            MakeImage("Selected", &slot.GetObject(), "UIRes/Panels/slot_selected", {0, 0}, {376, 376});
        // The slot itself comes first, and through it the panel reaches the `Button` added above,
        // which is handed over in no other way. Index 1 is the picture, 2 the lock cover and 3 the
        // selection marker. The marker is made last, so it is drawn over the lock.
        panel.skinList.emplace_back(&Container(slot.GetObject(), {&slot.GetObject(), &picture.GetObject(),
                                                                  &cover.GetObject(), &marker.GetObject()}));
    }

    // Not owned: the price and the buy button; owned: equip, or "in use".
    SceneObject& priceArea = MakeCentred("PriceArea", &card, {0, -470}, {800, 300});
    Image& price = MakeImage("Price", &priceArea, "UIRes/Panels/panel_inner", {0, 90}, {300, 96});
    MakeImage("Coin", &price.GetObject(), "UIRes/Icons/icon_coin", {-95, 0}, {70, 70});
    panel.priceText = MakeLabel("Value", &price.GetObject(), {30, 0}, {200, 80}, 56, colours::BROWN);
    Button& buy = MakePillButton("BuyBtn", &priceArea, {0, -50}, {560, 140}, "green", w::BUY, "coin");
    // The price stands twice: in the box above and on the button. They are separate texts,
    // `priceText` and `priceText1`, and both need setting when the chosen skin changes.
    Text& buyPrice = MakeLabel("Price", &buy.GetObject(), {190, 5}, {130, 90}, 52, colours::WHITE);
    // The caption keeps between the coin icon and the price (a long word shrinks, never runs
    // into the number).
    if (SceneObject* caption = buy.GetObject().Find("Caption"))
    {
        // The caption now spans -140 to 110, and the price, 130 wide at 190, begins at 125, so 15
        // units stay free between them. The cast relies on the caption being a UI object, whose
        // transform is a `RectTransform`.
        auto& rect = static_cast<RectTransform&>(caption->GetTransform());
        rect.SetAnchoredPosition({-15, 5});
        rect.SetSizeDelta({250, 90});
    }
    panel.buyButton = buy;
    panel.priceText1 = buyPrice;
    panel.priceObj = priceArea;

    // Has the same centre and size as the price area, so only one of the two should be active at a
    // time.
    SceneObject& equipArea = MakeCentred("EquipArea", &card, {0, -470}, {800, 300});
    // Lies where the equip button goes and is made first, so the button covers it. The word can be
    // read once the button is hidden.
    MakeWord("InUse", &equipArea, w::IN_USE, {0, -50}, {560, 110}, 60, colours::SOFT);
    panel.equipButton =
        MakePillButton("EquipBtn", &equipArea, {0, -50}, {560, 140}, "blue", w::EQUIP, "check");
    panel.equipObj = equipArea;
    Guard(*frame.root, frame.closeButton);
    menu.skinPanel = panel;
}

// Builds the list of languages and returns the panel, because its owner is the settings panel and
// not the menu.
LanguagePanel& BuildLanguagePanel(SceneObject& canvas)
{
    PanelFrame frame = MakePanel("LanguagePanel", canvas, {860, 1400}, w::LANGUAGE);
    SceneObject& card = *frame.card;
    SceneObject& grid = MakeCentred("Grid", &card, {0, -40}, {700, 1080});
    // The grid orders its items top down (the current language moves first).
    auto& layout = grid.AddComponent<VerticalLayoutGroup>();
    // Six items of 150 with five gaps of 24 need 900 + 120 = 1020, which fits the grid's height of
    // 1080.
    layout.SetSpacing(24);
    layout.SetChildAlignment(TextAnchor::UpperCenter);
    // With control and forced expansion off, the items keep their own 680 by 150 and spare height
    // is not spread between them. The position of {0, 0} given to each item below is replaced by
    // the layout.
    layout.SetChildControlWidth(false);
    layout.SetChildControlHeight(false);
    layout.SetChildForceExpandWidth(false);
    layout.SetChildForceExpandHeight(false);
    for (int language = 0; language < 6; ++language)
    {
        Image& item = MakeImage("Language" + std::to_string(language), &grid, "UIRes/Panels/panel_inner",
                                {0, 0}, {680, 150});
        item.SetRaycastTarget(true);
        item.GetObject().AddComponent<Button>().SetTargetGraphic(&item);
        Image& marker =
            MakeImage("Selected", &item.GetObject(), "UIRes/Buttons/btn_blue", {0, 0}, {680, 150});
        // An item can be labelled in two ways: this single centred line, or the title and subtitle
        // pair made next. They overlap, so only one way should show at a time.
        Text& single = MakeLabel("Name", &item.GetObject(), {0, 4}, {600, 100}, 60, colours::BROWN);
        Text& name = MakeLabel("Title", &item.GetObject(), {0, 26}, {600, 70}, 54, colours::BROWN);
        Text& subtitle =
            MakeLabel("Subtitle", &item.GetObject(), {0, -34}, {600, 50}, 38, colours::BROWN, false);
        // The marker is at index 0, the single name at 1, the title at 2 and the subtitle at 3.
        // The list stays on the item; the panel receives just the grid and finds the items as its
        // children.
        Container(item.GetObject(),
                  {&marker.GetObject(), &single.GetObject(), &name.GetObject(), &subtitle.GetObject()});
    }
    auto& panel = frame.root->AddComponent<LanguagePanel>();
    panel.closeBtn = *frame.closeButton;
    panel.gridTrans = grid;
    panel.startLanguageKey = w::FIRST_LANGUAGE_NAME;
    Guard(*frame.root, frame.closeButton);
    return panel;
}

// The settings: a sound switch and four buttons below it. It is stored in the menu and also
// returned, so that the caller can attach the language panel, which is built later.
SettingPanel& BuildSettingPanel(SceneObject& canvas, MainMenu& menu)
{
    PanelFrame frame = MakePanel("SettingPanel", canvas, {860, 1240}, w::SETTINGS);
    SceneObject& card = *frame.card;
    auto& panel = frame.root->AddComponent<SettingPanel>();
    panel.closeBtn = *frame.closeButton;
    panel.cardObj = card;

    Image& soundRow = MakeImage("SoundRow", &card, "UIRes/Panels/panel_inner", {0, 380}, {700, 150});
    MakeImage("Icon", &soundRow.GetObject(), "UIRes/Icons/icon_sound_on", {-270, 0}, {90, 90});
    // Aligned left in a box 300 wide centred at -60, the word starts at -210, 15 to the right of
    // the icon's edge at -225, however long it is.
    Text& label = MakeWord("Label", &soundRow.GetObject(), w::SOUND, {-60, 0}, {300, 90}, 56, colours::BROWN);
    label.SetAlignment(TextAnchor::MiddleLeft);
    Image& switchBack =
        MakeImage("Toggle", &soundRow.GetObject(), "UIRes/Common/toggle_on", {230, 0}, {180, 90});
    switchBack.SetRaycastTarget(true);
    // The switch's logic and its button sit on the same object, whose image takes the press and is
    // also the background for the on and off sprites.
    auto& toggle = switchBack.GetObject().AddComponent<ToggleButton>();
    auto& click = switchBack.GetObject().AddComponent<Button>();
    click.SetTargetGraphic(&switchBack);
    toggle.onSprite = LoadSprite("UIRes/Common/toggle_on");
    toggle.offSprite = LoadSprite("UIRes/Common/toggle_off");
    toggle.bgImage = switchBack;
    toggle.clickBtn = click;
    toggle.selObj =
        MakeImage("On", &soundRow.GetObject(), "UIRes/Icons/icon_sound_on", {-270, 0}, {90, 90}).GetObject();
    toggle.unSelObj =
        MakeImage("Off", &soundRow.GetObject(), "UIRes/Icons/icon_sound_off", {-270, 0}, {90, 90})
            .GetObject();
    // Found by index: the plain icon is the first child made in this row. Adding anything to the
    // row before it would hide that object instead and leave the plain icon under the other two.
    soundRow.GetObject().Child(0)->SetActive(false); // the on/off icons take the plain one's place
    panel.soundToggle = toggle;

    // The four buttons are 140 high and placed 170 apart, from 180 down to -330, so 30 units lie
    // between neighbours.
    panel.languageBtn =
        MakePillButton("LanguageBtn", &card, {0, 180}, {700, 140}, "blue", w::LANGUAGE, "language");
    panel.contactBtn =
        MakePillButton("ContactBtn", &card, {0, 10}, {700, 140}, "orange", w::CONTACT_US, "mail");
    panel.privacyBtn =
        MakePillButton("PrivacyBtn", &card, {0, -160}, {700, 140}, "purple", w::PRIVACY_POLICY, "privacy");
    panel.termsBtn =
        MakePillButton("TermsBtn", &card, {0, -330}, {700, 140}, "purple", w::TERMS_OF_USE, "terms");
    Guard(*frame.root, frame.closeButton);
    menu.settingPanel = panel;
    return panel;
}

// The rating offer: five stars to choose a grade and a button to send it. `StarChanging` on the
// row holds the filled stars, and a `StarClickHandler` on each empty star carries its grade.
void BuildRatingPanel(SceneObject& canvas, MainMenu& menu)
{
    PanelFrame frame = MakePanel("RatingPanel", canvas, {880, 900}, w::RATE_TITLE);
    SceneObject& card = *frame.card;
    MakeParagraph("Hint", &card, w::RATE_HINT, {0, 230}, {720, 110}, 50, colours::SOFT);
    SceneObject& row = MakeCentred("Stars", &card, {0, 30}, {760, 160});
    auto& stars = row.AddComponent<StarChanging>();
    // Grades start at 1 but the list starts at 0, so the filled star of grade 4 is `Stars[3]`. Its
    // x is -300 + 150 * 3 = 150.
    for (int grade = 1; grade <= 5; ++grade)
    {
        // The empty star takes the touch; the filled one on it shows the grade.
        Image& slot = MakeImage("Star" + std::to_string(grade), &row, "UIRes/Icons/icon_star_empty",
                                {-300.0f + 150.0f * static_cast<float>(grade - 1), 0}, {140, 140});
        slot.SetRaycastTarget(true);
        slot.GetObject().AddComponent<StarClickHandler>().Grade = grade;
        Image& filled = MakeImage("Filled", &slot.GetObject(), "UIRes/Icons/icon_star", {0, 0}, {140, 140});
        stars.Stars.emplace_back(&filled.GetObject());
    }
    auto& panel = frame.root->AddComponent<RatingPanel>();
    panel.okBtn = MakePillButton("OkBtn", &card, {0, -250}, {520, 140}, "green", w::RATE);
    panel.closeBtn = *frame.closeButton;
    panel.starChanging = stars;
    // Copies the handle just set on the panel, so this line must stay after the one that fills
    // `okBtn`. The panel and the star row then refer to the same button.
    stars.OKBtn = panel.okBtn;
    Guard(*frame.root, frame.closeButton);
    menu.ratingPanel = panel;
}

// Builds the general message box and the connection notice. Each component sits on a holder, apart
// from the box it shows and hides, and neither is stored in the menu.
void BuildMessageBoxes(SceneObject& canvas)
{
    // Both stay active (their start steps register them); only their boxes show and hide.
    PanelFrame message = MakePanel("MessageBox", canvas, {820, 640}, w::MESSAGE);
    SceneObject& holder = MakeUI("MessageBoxHolder", &canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // The holder fills the canvas, so the frame keeps its place when it moves under it with its
    // local layout unchanged.
    message.root->SetParent(&holder, false);
    auto& box = holder.AddComponent<MessageBox>();
    box.mainObj = *message.root;
    box.closeBtn = *message.closeButton;
    Text& content = MakeLabel("Content", message.card, {0, 20}, {680, 300}, 50, colours::BROWN, false);
    // The text is given at run time and can be long, so it wraps within its 680 units of width.
    content.SetHorizontalOverflow(Text::HorizontalWrapMode::Wrap);
    box.contentText = content;
    // The guard goes on the box, not on the holder, because it works each time its object is
    // enabled and the holder stays active. From the box it climbs to the holder and moves that in
    // front of the other panels.
    Guard(*message.root, message.closeButton);

    PanelFrame notice = MakePanel("NetErrorPanel", canvas, {820, 700}, w::NO_CONNECTION);
    SceneObject& noticeHolder = MakeUI("NetErrorHolder", &canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    notice.root->SetParent(&noticeHolder, false);
    MakeParagraph("Hint", notice.card, w::NO_CONNECTION_HINT, {0, 60}, {680, 220}, 52, colours::SOFT);
    auto& panel = noticeHolder.AddComponent<NetErrorPanel>();
    panel.mainObj = *notice.root;
    panel.closeBtn = *notice.closeButton;
    panel.okBtn = MakePillButton("OkBtn", notice.card, {0, -200}, {440, 140}, "green", w::OK);
    Guard(*notice.root, notice.closeButton);
}

} // namespace

// Call it once for a canvas, with the menu that is to open the panels: it adds new objects at each
// call and overwrites the menu's handles.
void BuildPanels(SceneObject& canvas, MainMenu& menu)
{
    BuildRespawnPanel(canvas, menu);
    BuildGameWinPanel(canvas, menu);
    BuildCongratulationPanel(canvas, menu);
    BuildNewSkinPanel(canvas, menu);
    BuildPriceInfoPanel(canvas, menu);
    BuildSkinPanel(canvas, menu);
    // The language grid opens over the settings, so it comes after them.
    SettingPanel& settings = BuildSettingPanel(canvas, menu);
    // The settings panel opens the language list, so it holds the handle; the menu has none.
    settings.languagePanel = BuildLanguagePanel(canvas);
    BuildRatingPanel(canvas, menu);
    BuildMessageBoxes(canvas);
    // The back key closes the topmost of them.
    canvas.AddComponent<BackKey>();
}

} // namespace game
