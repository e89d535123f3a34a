/** @file
 * Every panel drawn in every language: each text fits its box (no clipped or overflowing
 * words), every character of every word in the sheet has a glyph in the game's fonts, and
 * PNG pictures of the panels (English and Thai, the settings and the result in German too)
 * are written to `$KELVARO_SHOT_DIR` when it is set, for a person to look at.
 */
#include "economy/money_panel.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/font.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/render/display.h"
#include "engine/resources/resources.h"
#include "engine/store/prefs.h"
#include "game/game_types.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "game/normal_res_ctrl.h"
#include "screens/congratulation_panel.h"
#include "screens/game_win_panel.h"
#include "screens/main_menu.h"
#include "screens/message_box.h"
#include "screens/net_error_panel.h"
#include "screens/price_info_panel.h"
#include "screens/rating_panel.h"
#include "screens/respawn_panel.h"
#include "screens/setting_panel.h"
#include "screens/skin_panel.h"
#include "tests/screens/panel_helpers.h"
#include "ui/language_ctrl.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

using namespace ui;

namespace screens_test
{
namespace
{
using game::MainMenu;

// The fit test indexes this by language number, 0 up to LANGUAGE_COUNT - 1, with no bounds check,
// so a language added to the count needs its name here at the same position. The names serve
// traces and picture file names only; no text is looked up by them.
const char* const LANGUAGE_NAMES[] = {"en", "de", "fr", "es", "pt", "th"};

// One panel and the way to open it. The caller hides the root it gets back, so the root has to be
// the object whose activation shows the panel.
struct PanelCase
{
    // It is more than a label: it becomes part of the picture's file name, and the tests compare
    // it with "language", "result" and "settings" to choose pictures and to clean up.
    const char* name;
    /// Opens the panel as the game does; answers its root.
    std::function<engine::SceneObject&(MainMenu&)> open;
};

// The cases run one after another in a single world, so what one changes, such as the gold, is
// still there for those after it. A new case must open whatever was left before it.
std::vector<PanelCase> Panels()
{
    using game::MainMenu;
    return {
        {"respawn",
         [](MainMenu& m) -> engine::SceneObject&
         {
             m.OpenRespawnPanel();
             return m.respawnPanel->GetObject();
         }},
        {"result",
         [](MainMenu& m) -> engine::SceneObject&
         {
             m.OpenGameWinPanel(1234);
             return m.gameWinPanel->GetObject();
         }},
        {"congratulation",
         [](MainMenu& m) -> engine::SceneObject&
         {
             m.congratulationPanel->GetObject().SetActive(true);
             m.congratulationPanel->UpdateUI(game::NormalResCtrl::Instance().GetEquippedSkinSprite(8));
             return m.congratulationPanel->GetObject();
         }},
        {"new_skin",
         [](MainMenu& m) -> engine::SceneObject&
         {
             m.OpenNewSkin(2);
             return m.newSkinPanel->GetObject();
         }},
        {"price",
         [](MainMenu& m) -> engine::SceneObject&
         {
             m.OpenPriceInfoPanel();
             return m.priceInfoPanel->GetObject();
         }},
        {"skin",
         [](MainMenu& m) -> engine::SceneObject&
         {
             m.OpenSkinPanel();
             return m.skinPanel->GetObject();
         }},
        {"skin_buy",
         [](MainMenu& m) -> engine::SceneObject&
         {
             // The gold has to be set before the skin is chosen, so that the price is affordable.
             // No case puts it back.
             game::LogicCtrl::Instance().SetCurrentGold(100000);
             m.OpenSkinPanel();
             m.skinPanel->OnSelectSkin(1); // not owned, coins enough: the buy button with its price
             return m.skinPanel->GetObject();
         }},
        {"settings",
         [](MainMenu& m) -> engine::SceneObject&
         {
             m.OpenSettingPanel();
             return m.settingPanel->GetObject();
         }},
        {"language",
         [](MainMenu& m) -> engine::SceneObject&
         {
             // This goes through the settings' own handler, so the settings may show along with
             // the language panel. Hiding the returned root does not hide them, which is why both
             // loops treat this case apart.
             m.settingPanel->OnClickLanguage();
             return m.settingPanel->languagePanel->GetObject();
         }},
        {"rating",
         [](MainMenu& m) -> engine::SceneObject&
         {
             m.ratingPanel->GetObject().SetActive(true);
             return m.ratingPanel->GetObject();
         }},
        {"network",
         [](MainMenu&) -> engine::SceneObject&
         {
             game::NetErrorPanel::ShowPanel();
             // The notice is shown and hidden by mainObj, not by the component's own object, so
             // that is the root to check and to hide. The message box below works the same way.
             return *game::NetErrorPanel::Instance().mainObj;
         }},
        {"message",
         [](MainMenu&) -> engine::SceneObject&
         {
             // The word is fetched when the panel opens, so the message is measured in the
             // language of the running world.
             game::MessageBox::ShowMessage(LanguageCtrl::GetWordByKey(91));
             return *game::MessageBox::Instance().mainObj;
         }},
    };
}

/// Every shown text below `root` that does not fit its box, with why.
std::vector<std::string> TextsThatDoNotFit(engine::SceneObject& root)
{
    std::vector<std::string> bad;
    for (engine::Text* text : root.GetComponentsInChildren<engine::Text>())
    {
        // Hidden and empty texts draw nothing, so their size cannot be a fault. A part that shows
        // only later, after a delay, is not measured unless it is active by now.
        if (!text->GetObject().ActiveInHierarchy() || text->GetText().empty())
            continue;
        const engine::Vec2 box = text->GetRectTransform().Size();
        // A wrapping text breaks its lines at the box's width, so only its height can give it
        // away; a text that does not wrap is held to both.
        const bool wraps = text->HorizontalOverflow() == engine::Text::HorizontalWrapMode::Wrap;
        const float width = text->PreferredWidth();
        const float height = text->PreferredHeight();
        // One unit of slack absorbs rounding: in a box 300 wide, an unwrapped text of 300.8 passes
        // and one of 301.5 is reported.
        if ((!wraps && width > box.x + 1.0f) || height > box.y + 1.0f)
            bad.push_back(text->GetObject().Name() + " \"" + text->GetText() +
                          "\": " + std::to_string(width) + " x " + std::to_string(height) + " in " +
                          std::to_string(box.x) + " x " + std::to_string(box.y));
    }
    return bad;
}

/// Pairs of shown texts on one button whose boxes overlap (a caption running into a price).
std::vector<std::string> TextsThatMeetOnAButton(engine::SceneObject& root)
{
    std::vector<std::string> bad;
    for (engine::Button* button : root.GetComponentsInChildren<engine::Button>())
    {
        if (!button->GetObject().ActiveInHierarchy())
            continue;
        std::vector<engine::Text*> texts;
        // The search takes in texts at any depth below the button, so a caption and a price in
        // separate holders are still compared.
        for (engine::Text* text : button->GetObject().GetComponentsInChildren<engine::Text>())
            if (text->GetObject().ActiveInHierarchy() && !text->GetText().empty())
                texts.push_back(text);
        // Corners 0 and 2 are the lower left and the upper right, which describe the box fully
        // only while the text is not rotated.
        const auto box = [](const engine::Text& t)
        {
            const auto c = t.GetRectTransform().GetWorldCorners();
            return std::pair{engine::Vec2{c[0].x, c[0].y}, engine::Vec2{c[2].x, c[2].y}};
        };
        // Starting j after i compares each pair once and no text with itself.
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
            {
                const auto [a0, a1] = box(*texts[i]);
                const auto [b0, b1] = box(*texts[j]);
                // The shared stretch runs from the larger start to the smaller end: spans 0 to 100
                // and 90 to 150 give 100 - 90 = 10. Spans that lie apart give a negative number.
                const float overlapX = std::min(a1.x, b1.x) - std::max(a0.x, b0.x);
                const float overlapY = std::min(a1.y, b1.y) - std::max(a0.y, b0.y);
                // Both directions must overlap. Two texts side by side share their height but no
                // width, and that is no collision.
                if (overlapX > 1.0f && overlapY > 1.0f)
                    bad.push_back(button->GetObject().Name() + ": \"" + texts[i]->GetText() + "\" meets \"" +
                                  texts[j]->GetText() + "\"");
            }
    }
    return bad;
}

// The numbers are positions in LANGUAGE_NAMES: 0 is English, 1 German, 5 Thai. A language added
// here must also be added to the `pictures` flag of the test below, or its world is not drawn and
// no picture is taken.
bool WantsPicture(int language, const std::string& panel)
{
    return language == 0 || language == 5 || (language == 1 && (panel == "settings" || panel == "result"));
}

} // namespace

// Each language gets a world of its own, because the language is chosen at start-up. Within it the
// panels open in turn, are measured, perhaps pictured, and hidden again.
TEST(PanelPictures, EveryPanelFitsItsTextsInEveryLanguage)
{
    // Unset and empty count the same: the texts are still checked, but nothing is drawn or
    // written.
    const char* shots = std::getenv("KELVARO_SHOT_DIR");
    for (int language = 0; language < LanguageCtrl::LANGUAGE_COUNT; ++language)
    {
        SCOPED_TRACE(LANGUAGE_NAMES[language]);
        const bool pictures = shots && *shots && (language == 0 || language == 1 || language == 5);
        game_test::WorldOptions options;
        options.render = pictures; // the fit of the texts needs no drawing
        // The device stays English throughout and the stored number alone decides the language.
        // Both must be in place before the scene loads.
        options.beforeLoad = [language] { InstallHostWithLanguage("en", language); };
        game_test::TestWorld w(options);
        w.StartPlaying();
        for (const PanelCase& panel : Panels())
        {
            SCOPED_TRACE(panel.name);
            MainMenu& menu = MainMenu::Instance();
            engine::SceneObject& root = panel.open(menu);
            // A failure here ends the whole test, the remaining panels and languages included; the
            // misfits below are only recorded and the run goes on.
            ASSERT_TRUE(root.ActiveInHierarchy()) << "the panel did not open";
            w.StepFrames(2);
            // Comparing with an empty list, rather than counting, makes a failure print the texts
            // at fault with their sizes.
            EXPECT_EQ(TextsThatDoNotFit(root), std::vector<std::string>{});
            EXPECT_EQ(TextsThatMeetOnAButton(root), std::vector<std::string>{});
            if (pictures && WantsPicture(language, panel.name))
            {
                w.StepSeconds(3.0); // the pop-ins and reveals are over
                const std::string file =
                    std::string(shots) + "/panel_" + panel.name + "_" + LANGUAGE_NAMES[language] + ".png";
                EXPECT_TRUE(engine::Display::Instance()->Screenshot(file)) << file;
            }
            // The root is switched off directly instead of through its close button, so no closing
            // action of the game is asked for between two cases.
            root.SetActive(false);
            if (std::string(panel.name) == "language")
                menu.settingPanel->GetObject().SetActive(false);
        }
    }
}

// On a tall phone and a wide tablet every panel's card lies on the screen and its texts fit
// (pictures too when asked for).
TEST(PanelPictures, EveryPanelFitsOnTallAndWideScreens)
{
    const char* shots = std::getenv("KELVARO_SHOT_DIR");
    const bool pictures = shots && *shots;
    // The two shapes bracket the usual one: 1080 to 2400 is 0.45 wide for its height, 1440 to 1920
    // is 0.75.
    for (const auto& [width, height] : {std::pair{1080, 2400}, std::pair{1440, 1920}})
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        game_test::WorldOptions options;
        options.render = pictures;
        options.width = width;
        options.height = height;
        game_test::TestWorld w(options);
        w.StartPlaying();
        for (const PanelCase& panel : Panels())
        {
            SCOPED_TRACE(panel.name);
            engine::SceneObject& root = panel.open(MainMenu::Instance());
            w.StepFrames(2);
            EXPECT_EQ(TextsThatDoNotFit(root), std::vector<std::string>{});
            // Every panel needs an object named "Card" somewhere below its root; a new panel
            // without one ends the test here.
            engine::SceneObject* card = root.FindDeep("Card");
            ASSERT_NE(card, nullptr);
            const auto& rect = *engine::GetRectTransform(*card);
            const engine::Rect r = rect.GetRect();
            // The rect is in the card's own space. Two opposite corners are enough: for an upright
            // card, if both lie on the screen, so does all between them.
            for (const engine::Vec2 corner :
                 {engine::Vec2{r.x, r.y}, engine::Vec2{r.x + r.width, r.y + r.height}})
            {
                const engine::Vec3 p = rect.TransformPoint({corner.x, corner.y, 0.0f});
                // There is no slack here: a card may touch the screen's edge but not pass it by a
                // fraction.
                EXPECT_GE(p.x, 0.0f);
                EXPECT_LE(p.x, static_cast<float>(width));
                EXPECT_GE(p.y, 0.0f);
                EXPECT_LE(p.y, static_cast<float>(height));
            }
            if (pictures && (std::string(panel.name) == "result" || std::string(panel.name) == "settings"))
            {
                w.StepSeconds(3.0);
                EXPECT_TRUE(engine::Display::Instance()->Screenshot(std::string(shots) + "/panel_" +
                                                                    panel.name + "_" + size + ".png"));
            }
            root.SetActive(false);
            if (std::string(panel.name) == "language")
                MainMenu::Instance().settingPanel->GetObject().SetActive(false);
        }
    }
}

// The HUD's score, pills and round buttons stay above the highest point of the launcher's
// fruit (levels 0 to 3, aimed anywhere), on every screen: nothing hides the fruit waiting.
TEST(HudLayout, NothingOfTheHudHangsIntoTheLaunchersLane)
{
    // The last size has the shape of the first at two thirds of its scale, so it catches lengths
    // that do not scale with the screen.
    for (const auto& [width, height] :
         {std::pair{1080, 1920}, std::pair{1080, 2400}, std::pair{1440, 1920}, std::pair{720, 1280}})
    {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        game_test::WorldOptions options;
        options.width = width;
        options.height = height;
        game_test::TestWorld w(options);
        w.StartPlaying();
        MainMenu& menu = MainMenu::Instance();
        game::MoneyPanel& money = game::MoneyPanel::Instance();
        money.cashBtn->GetObject().SetActive(true); // a money user's cash pill too
        w.StepFrames(1);
        const engine::Vec3 launcher = w.RunningLevel().startPos->GetTransform().Position();
        // Only the height matters, since the fruit can be aimed to either side. The radius is
        // added in world units before the conversion to the screen, where y grows upwards.
        const float fruitTop = w.ScreenPoint(launcher.x, launcher.y + w.Radius(3)).y;
        // The score is judged by its parent, the box that holds the text, and the others by their
        // own buttons.
        const engine::SceneObject* parts[] = {
            menu.scoreText->GetObject().Parent(), &menu.settingBtn->GetObject(), &menu.skinBtn->GetObject(),
            &menu.priceInfoBtn->GetObject(),      &money.coinBtn->GetObject(),   &money.cashBtn->GetObject()};
        for (const engine::SceneObject* part : parts)
        {
            SCOPED_TRACE(part->Name());
            // Corners 0 and 3 are the lower edge, 1 and 2 the upper one. The lower must be above
            // the fruit, the upper within the screen.
            const auto corners = engine::GetRectTransform(*part)->GetWorldCorners();
            EXPECT_GT(std::min(corners[0].y, corners[3].y), fruitTop) << "it hangs over the launcher's fruit";
            EXPECT_LE(std::max(corners[1].y, corners[2].y), static_cast<float>(height) + 1.0f)
                << "off the screen";
            // And no two of them lie on each other (the coin and the cash pill share a place).
            for (const engine::SceneObject* other : parts)
            {
                // Every pair is met twice, once from each side, so a collision is reported under
                // both names.
                if (other == part)
                    continue;
                const auto o = engine::GetRectTransform(*other)->GetWorldCorners();
                const float overlapX = std::min(corners[2].x, o[2].x) - std::max(corners[0].x, o[0].x);
                const float overlapY = std::min(corners[2].y, o[2].y) - std::max(corners[0].y, o[0].y);
                EXPECT_FALSE(overlapX > 0.5f && overlapY > 0.5f) << "it lies on " << other->Name();
            }
        }
    }
}

// Every character of every word of the sheet, in all six languages, has a glyph in one of
// the faces of the game's font (Thai in its own face).
TEST(PanelPictures, EveryWordHasItsGlyphs)
{
    // This copy has to be taken before the roots change, as ClearRoots below drops them. The
    // default roots are added so the sheet is found whatever roots were set.
    const auto roots = engine::Resources::Roots();
    engine::Resources::AddDefaultRoots();
    const auto text = engine::Resources::LoadText(LanguageCtrl::SHEET);
    engine::Resources::ClearRoots();
    // The earlier roots go back in their old order before the load is checked, so a failed load
    // does not leave them changed for later tests.
    for (const auto& root : roots)
        engine::Resources::AddRoot(root);
    ASSERT_TRUE(text);
    const auto sheet = nlohmann::json::parse(*text);
    const auto font = engine::Font::Default();
    ASSERT_FALSE(font->IsEmpty()) << "no fonts installed";
    std::vector<std::string> missing;
    int checked = 0;
    for (const auto& row : sheet)
        for (int column = 1; column <= LanguageCtrl::LANGUAGE_COUNT; ++column)
        {
            // Columns count from 1. A row that lacks a language, or holds something other than a
            // string there, throws and fails the test.
            const std::string word = row.at("language" + std::to_string(column)).get<std::string>();
            for (std::size_t i = 0; i < word.size();)
            {
                // UTF-8 decoding of the sheet's words.
                const unsigned char lead = static_cast<unsigned char>(word[i]);
                // The first byte tells the length: below 0x80 one byte, below 0xE0 two, below 0xF0
                // three, else four. The JSON parser rejects malformed UTF-8, so a word does not
                // start in the middle of a character.
                const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                // The mask keeps the payload bits of the first byte, and each following byte adds
                // six. For the Thai bytes E0 B8 81 the length is 3 and the mask 0x0F: 0, then
                // 0x38, then 0x38 << 6 | 1 = 0xE01.
                char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
                for (int k = 1; k < length && i + static_cast<std::size_t>(k) < word.size(); ++k)
                    cp = (cp << 6) |
                         (static_cast<unsigned char>(word[i + static_cast<std::size_t>(k)]) & 0x3F);
                i += static_cast<std::size_t>(length);
                // Only the plain space is let through; a line break or another kind of space
                // inside a word would need a glyph like any letter.
                if (cp == U' ')
                    continue;
                ++checked;
                // FaceFor picks the face for this character, and only that face is asked. The size
                // plays no part in whether a glyph exists; a face that cannot be opened counts as
                // missing.
                TTF_Font* face = font->Open(font->FaceFor(cp), 32, engine::FontStyle::Normal);
                if (!face || !TTF_GlyphIsProvided32(face, static_cast<Uint32>(cp)))
                    missing.push_back(word + " (U+" + std::to_string(static_cast<unsigned>(cp)) + ")");
            }
        }
    // Without this floor an empty or shortened sheet would pass with nothing checked. Repeated
    // characters count each time they occur.
    EXPECT_GT(checked, 3000);
    EXPECT_EQ(missing, std::vector<std::string>{});
}

} // namespace screens_test
