/** @file
 * How the game screen answers a player's hands, on the real scene: the back key (Escape)
 * closes the topmost panel as its close button would and never presses a video or a buy
 * button, a full-screen ad takes the key itself; a press that began before a panel opened or
 * within its first half second does not reach its buttons; a panel opened from another one
 * shows on top of it; the HUD's coin pill shows the player's gold in the frame it changes.
 * Every tap is a touch through the input service and every key a key of the input service.
 */
#include "ads/ad_ctrl.h"
#include "ads/ads_helper.h"
#include "economy/money_panel.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/event_system.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "engine/input/input.h"
#include "engine/platform/ad_placeholder.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/platform.h"
#include "engine/store/prefs.h"
#include "game/game_ctrl.h"
#include "game/game_obj_container.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "screens/congratulation_panel.h"
#include "screens/game_win_panel.h"
#include "screens/language_panel.h"
#include "screens/main_menu.h"
#include "screens/net_error_panel.h"
#include "screens/panel_guard.h"
#include "screens/price_info_panel.h"
#include "screens/respawn_panel.h"
#include "screens/setting_panel.h"
#include "screens/skin_panel.h"
#include "tests/ads/ads_test_world.h"
#include "tests/screens/panel_helpers.h"
#include "ui/language_ctrl.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

using namespace ui;

namespace screens_test
{
namespace
{
using engine::Key;
using engine::SceneObject;
using game::LogicCtrl;
using game::MainMenu;
using namespace std::chrono_literals;

/// The back key pressed and released, a frame apart.
void PressBack(game_test::TestWorld& w)
{
    engine::Input::Instance()->InjectKey(Key::Escape, true);
    w.StepFrames(1);
    engine::Input::Instance()->InjectKey(Key::Escape, false);
    w.StepFrames(1);
}

bool Open(const engine::Component* panel)
{
    return panel && panel->GetObject().ActiveInHierarchy();
}

/// The object a press at the middle of `target` lands on (the topmost graphic there).
SceneObject* HitAt(const SceneObject& target)
{
    const auto hits = engine::EventSystem::Current()->RaycastAll(game_test::TestWorld::CentreOf(target));
    return hits.empty() ? nullptr : hits.front().object.Get();
}

bool IsUnder(const SceneObject* obj, const SceneObject& ancestor)
{
    return obj && (obj == &ancestor || obj->IsChildOf(ancestor));
}

std::string CoinText()
{
    MainMenu* menu = MainMenu::InstanceIfAny();
    const game::MoneyPanel* money = game::MoneyPanel::InstanceIfAny();
    return money && money->coinText ? money->coinText->GetText() : (menu ? "<no coin text>" : "<no menu>");
}
} // namespace

// Escape closes the panel on top, as its close button does: the language panel before the
// settings it was opened from, the shop, the fruit values; nothing when no panel is open.
TEST(BackKey, ClosesTheTopmostPanelAsItsCloseButtonWould)
{
    game_test::TestWorld w;
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();

    PressBack(w);
    EXPECT_EQ(w.RunningLevel().LevelState(), game::LevelState::InGame) << "the back key without a panel";
    EXPECT_EQ(game::PanelGuard::Topmost(*menu.GetObject().Parent()), nullptr);

    struct Case
    {
        const char* name;
        engine::Handle<engine::Button> button;
        engine::Component* panel;
    };
    for (const Case& c : {Case{"settings", menu.settingBtn, menu.settingPanel.Get()},
                          Case{"skins", menu.skinBtn, menu.skinPanel.Get()},
                          Case{"fruit values", menu.priceInfoBtn, menu.priceInfoPanel.Get()}})
    {
        SCOPED_TRACE(c.name);
        w.TapOn(c.button->GetObject());
        ASSERT_TRUE(Open(c.panel));
        StepPastOpening(w);
        PressBack(w);
        EXPECT_FALSE(Open(c.panel));
    }

    // The language panel opened from the settings closes first, then the settings.
    w.TapOn(menu.settingBtn->GetObject());
    StepPastOpening(w);
    w.TapOn(menu.settingPanel->languageBtn->GetObject());
    game::LanguagePanel& languages = LanguagePanelOf(menu);
    ASSERT_TRUE(Open(&languages));
    StepPastOpening(w);
    PressBack(w);
    EXPECT_FALSE(Open(&languages));
    EXPECT_TRUE(Open(menu.settingPanel.Get()));
    EXPECT_TRUE(menu.settingPanel->closeBtn->IsInteractable()) << "the settings came back";
    PressBack(w);
    EXPECT_FALSE(Open(menu.settingPanel.Get()));
}

// The network notice (it sits in a holder of its own) shows over an open panel, the shop here,
// and takes the back key first; the shop behind takes the next.
TEST(BackKey, TheNoticeOverAPanelClosesFirst)
{
    ads_test::ScriptedAds s; // no video ever loads
    game_test::TestWorld& w = *s.world;
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    w.TapOn(menu.skinBtn->GetObject());
    StepPastOpening(w);
    game::NetErrorPanel::ShowPanel();
    game::NetErrorPanel& notice = game::NetErrorPanel::Instance();
    ASSERT_TRUE(notice.mainObj->ActiveInHierarchy());
    EXPECT_TRUE(IsUnder(HitAt(notice.okBtn->GetObject()), *notice.mainObj))
        << "the notice is behind the shop";
    StepPastOpening(w);
    PressBack(w);
    EXPECT_FALSE(notice.mainObj->ActiveInHierarchy());
    EXPECT_TRUE(Open(menu.skinPanel.Get())) << "one press closed two panels";
    PressBack(w);
    EXPECT_FALSE(Open(menu.skinPanel.Get()));
}

// A back key that went down before a panel opened, or within its first half second, does
// not close it.
TEST(BackKey, APressFromBeforeThePanelOrItsFirstHalfSecondDoesNothing)
{
    game_test::TestWorld w;
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    engine::Input& input = *engine::Input::Instance();

    input.InjectKey(Key::Escape, true);
    w.StepFrames(1);
    w.TapOn(menu.settingBtn->GetObject());
    StepPastOpening(w);
    input.InjectKey(Key::Escape, false);
    w.StepFrames(1);
    EXPECT_TRUE(Open(menu.settingPanel.Get())) << "a key held since before the opening closed it";

    menu.settingPanel->OnClosePanel();
    w.TapOn(menu.settingBtn->GetObject());
    w.StepSeconds(0.2);
    PressBack(w);
    EXPECT_TRUE(Open(menu.settingPanel.Get())) << "a key in the first half second closed it";
    StepPastOpening(w);
    PressBack(w);
    EXPECT_FALSE(Open(menu.settingPanel.Get()));
}

// The revive offer: back does nothing while "No, thanks" is hidden and then declines, as that
// button does; the result: back plays again. Neither asks for a video, with videos ready.
TEST(BackKey, DeclinesAndPlaysAgainButNeverStartsAVideo)
{
    ads_test::ScriptedAds s;
    game_test::TestWorld& w = *s.world;
    s.InitAndLoad();
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    ASSERT_TRUE(ReachGameOver(w));
    game::RespawnPanel& revive = *menu.respawnPanel;
    w.StepSeconds(1.0);
    PressBack(w);
    EXPECT_TRUE(Open(&revive)) << "back declined before \"No, thanks\" showed";
    w.StepSeconds(2.0);
    PressBack(w);
    EXPECT_FALSE(Open(&revive));
    ASSERT_TRUE(Open(menu.gameWinPanel.Get())) << "back did not decline the revive";
    w.StepSeconds(2.0); // the coins are counted out
    PressBack(w);
    EXPECT_EQ(s.net->Count("ShowRewarded"), 0) << "the back key started a video";
    EXPECT_EQ(CountQueued(w, "merge_restart"), 1) << "back on the result did not play again";
}

// In the shop with coins enough and a skin chosen that is not owned, back closes the shop and
// buys nothing; the new-skin celebration takes back only once its button shows.
TEST(BackKey, NeverBuysAndWaitsForTheCelebrationsButton)
{
    game_test::TestWorld w;
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    LogicCtrl& logic = LogicCtrl::Instance();
    logic.SetCurrentGold(logic.GetSkinPrice(0) * 3);
    const int gold = logic.CurrentGold();
    w.TapOn(menu.skinBtn->GetObject());
    game::SkinPanel& shop = *menu.skinPanel;
    StepPastOpening(w);
    w.TapOn(*shop.skinList[1]->GetGameObj(0));
    ASSERT_TRUE(shop.buyButton->IsInteractable());
    PressBack(w);
    EXPECT_FALSE(Open(&shop));
    EXPECT_EQ(logic.CurrentGold(), gold) << "the back key bought";
    EXPECT_FALSE(shop.IsSkinUnlocked(1));

    w.TapOn(menu.skinBtn->GetObject());
    StepPastOpening(w);
    w.TapOn(*shop.skinList[1]->GetGameObj(0));
    w.TapOn(shop.buyButton->GetObject());
    ASSERT_TRUE(Open(menu.newSkinPanel.Get()));
    StepPastOpening(w);
    PressBack(w);
    EXPECT_TRUE(Open(menu.newSkinPanel.Get())) << "closed while its button is hidden";
    w.StepSeconds(2.5);
    PressBack(w);
    EXPECT_FALSE(Open(menu.newSkinPanel.Get()));
    EXPECT_TRUE(Open(&shop)) << "one press closed two panels";
}

// With a video on screen the key is the ad's: it closes the video early (no revive) and the
// revive offer behind it stays, its countdown going on.
TEST(BackKey, AFullScreenAdTakesIt)
{
    engine::DesktopAdNetwork* net = nullptr;
    game_test::WorldOptions options;
    options.beforeLoad = [&]
    {
        auto owned = std::make_unique<engine::DesktopAdNetwork>(ads_test::QuickNetwork());
        net = owned.get();
        engine::Platform::SetAds(std::move(owned));
    };
    game_test::TestWorld w(options);
    auto until = [&](const std::function<bool()>& done, int maxFrames)
    {
        for (int i = 0; i < maxFrames && !done(); ++i)
        {
            net->WaitForEvents(1ms);
            w.StepFrames(1);
        }
        return done();
    };
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    game::RespawnPanel& revive = *menu.respawnPanel;
    ASSERT_TRUE(until(
        [&] {
            return revive.adBtn && game::AdCtrl::InstanceIfAny() &&
                   game::AdCtrl::Instance().IsLoadedContinueAd();
        },
        600))
        << "no video loaded";
    ASSERT_TRUE(ReachGameOver(w));
    w.StepSeconds(3.0); // "No, thanks" shows: a back key reaching the panel would decline
    w.TapOn(revive.adBtn->GetObject());
    ASSERT_TRUE(until([&] { return net->Showing().has_value(); }, 120)) << "no video";
    PressBack(w);
    EXPECT_FALSE(net->Showing().has_value()) << "the ad did not take the back key";
    EXPECT_TRUE(Open(&revive)) << "the back key that closed the ad declined the revive too";
    EXPECT_FALSE(Open(menu.gameWinPanel.Get()));
    ASSERT_TRUE(until([&] { return !revive.IsPauseTime(); }, 120)) << "the countdown did not resume";

    // The key goes down over the video, the video is closed by its button, the key comes up:
    // still the ad's.
    ASSERT_TRUE(until([&] { return game::AdCtrl::Instance().IsLoadedContinueAd(); }, 120)) << "no video";
    w.TapOn(revive.adBtn->GetObject());
    ASSERT_TRUE(until([&] { return net->Showing().has_value(); }, 120)) << "no video";
    engine::Input::Instance()->InjectKey(Key::Escape, true);
    w.StepFrames(1);
    const auto closeAt = engine::AdPlaceholderLayout::For(1080, 1920).closeButton;
    w.Tap({closeAt.x + closeAt.width / 2, closeAt.y + closeAt.height / 2});
    ASSERT_FALSE(net->Showing().has_value()) << "the close button did not close the video";
    engine::Input::Instance()->InjectKey(Key::Escape, false);
    w.StepFrames(1);
    EXPECT_TRUE(Open(&revive)) << "a back key pressed over the video declined the revive";
    ASSERT_TRUE(until([&] { return !revive.IsPauseTime(); }, 120)) << "the countdown did not resume";

    // The key goes down as the video starts and comes up over it: the ad's too.
    ASSERT_TRUE(until([&] { return game::AdCtrl::Instance().IsLoadedContinueAd(); }, 120))
        << "no second video";
    engine::Input::Instance()->InjectKey(Key::Escape, true);
    w.TapOn(revive.adBtn->GetObject());
    ASSERT_TRUE(until([&] { return net->Showing().has_value(); }, 120)) << "no second video";
    engine::Input::Instance()->InjectKey(Key::Escape, false);
    w.StepFrames(1);
    EXPECT_FALSE(net->Showing().has_value()) << "the ad did not take the back key";
    EXPECT_TRUE(Open(&revive)) << "the back key that closed the ad declined the revive too";
}

// "No, thanks" pressed a moment too late: the result replaces the revive offer under the
// finger. Neither a press held from before the opening nor one in the result's first half
// second reaches its double-coins video; a tap after that does.
TEST(PanelGuard, APressFromBeforeOrInTheFirstHalfSecondDoesNotReachTheButtons)
{
    ads_test::ScriptedAds s;
    game_test::TestWorld& w = *s.world;
    s.InitAndLoad();
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    ASSERT_TRUE(ReachGameOver(w));
    game::GameWinPanel& result = *menu.gameWinPanel;
    // Where the result's video button will be (laid out while hidden).
    const engine::Vec2 videoAt = game_test::TestWorld::CentreOf(result.adButton->GetObject());
    engine::Input& input = *engine::Input::Instance();

    w.StepSeconds(4.9);
    input.InjectPointer(0, videoAt, true); // the finger lands as the countdown runs out
    ASSERT_TRUE(w.StepUntil([&] { return Open(&result); }, 30));
    StepPastOpening(w);
    input.InjectPointer(0, videoAt, false);
    w.StepFrames(2);
    EXPECT_EQ(s.net->Count("ShowRewarded"), 0) << "a press from before the result started a video";

    menu.gameWinPanel->GetObject().SetActive(false);
    menu.gameWinPanel->GetObject().SetActive(true); // opened again: its first half second anew
    w.StepSeconds(0.2);
    w.TapOn(result.adButton->GetObject());
    EXPECT_EQ(s.net->Count("ShowRewarded"), 0) << "a press in the first half second started a video";
    w.StepSeconds(0.3);
    w.TapOn(result.adButton->GetObject());
    EXPECT_EQ(s.net->Count("ShowRewarded"), 1)
        << "a tap after the first half second did not reach the button";
}

// A panel opened from another shows on top of it: the new-skin celebration over the shop,
// the language panel over the settings, whose card and close button give way meanwhile.
TEST(PanelGuard, APanelOpenedFromAnotherShowsOnTop)
{
    game_test::TestWorld w;
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    LogicCtrl& logic = LogicCtrl::Instance();
    logic.SetCurrentGold(logic.GetSkinPrice(0));
    w.TapOn(menu.skinBtn->GetObject());
    StepPastOpening(w);
    game::SkinPanel& shop = *menu.skinPanel;
    w.TapOn(*shop.skinList[1]->GetGameObj(0));
    w.TapOn(shop.buyButton->GetObject());
    ASSERT_TRUE(Open(menu.newSkinPanel.Get()));
    w.StepSeconds(2.6);
    EXPECT_TRUE(IsUnder(HitAt(menu.newSkinPanel->closeButton->GetObject()), menu.newSkinPanel->GetObject()))
        << "the celebration is behind the shop";
    w.TapOn(menu.newSkinPanel->closeButton->GetObject());
    EXPECT_FALSE(Open(menu.newSkinPanel.Get()));
    w.TapOn(shop.closeButton->GetObject());
    EXPECT_FALSE(Open(&shop));

    w.TapOn(menu.settingBtn->GetObject());
    StepPastOpening(w);
    game::SettingPanel& settings = *menu.settingPanel;
    const SceneObject& settingsClose = settings.closeBtn->GetObject();
    EXPECT_TRUE(IsUnder(HitAt(settingsClose), settings.GetObject()));
    w.TapOn(settings.languageBtn->GetObject());
    game::LanguagePanel& languages = LanguagePanelOf(menu);
    StepPastOpening(w);
    EXPECT_FALSE(settingsClose.ActiveInHierarchy())
        << "the settings' close button shows beside the language panel";
    EXPECT_TRUE(IsUnder(HitAt(languages.closeBtn->GetObject()), languages.GetObject()));
    w.TapOn(languages.closeBtn->GetObject());
    EXPECT_FALSE(Open(&languages));
    EXPECT_TRUE(settingsClose.ActiveInHierarchy()) << "the settings did not come back";
    EXPECT_TRUE(IsUnder(HitAt(settingsClose), settings.GetObject()));
}

// The coin pill shows the player's gold from the start and in the frame it changes: a
// purchase, the round's pay and its double by video; a tap on it opens the shop.
TEST(GoldCounter, TheCoinPillShowsThePlayersGoldAsItChanges)
{
    ads_test::ScriptedAds s;
    game_test::TestWorld& w = *s.world;
    s.InitAndLoad();
    LogicCtrl& logic = LogicCtrl::Instance();
    logic.SetCurrentGold(2000);
    w.ReloadScene();
    w.StartPlaying();
    EXPECT_EQ(CoinText(), "2000");
    MainMenu& menu = MainMenu::Instance();

    game::MoneyPanel& money = game::MoneyPanel::Instance();
    w.TapOn(money.coinBtn->GetObject());
    game::SkinPanel& shop = *menu.skinPanel;
    ASSERT_TRUE(Open(&shop)) << "the coin pill does not open the shop";
    StepPastOpening(w);
    w.TapOn(*shop.skinList[1]->GetGameObj(0));
    const int price = shop.GetCurrentSkinPrice();
    w.TapOn(shop.buyButton->GetObject());
    EXPECT_EQ(CoinText(), std::to_string(2000 - price)) << "after a purchase";
    menu.newSkinPanel->GetObject().SetActive(false);
    shop.ClosePanel();

    w.SpawnFruit(4, -2.0f, 0.0f);
    w.SpawnFruit(4, 2.0f, 0.0f);
    logic.SetCurrentScore(42);
    ASSERT_TRUE(ReachGameOver(w));
    const int before = logic.CurrentGold();
    w.StepSeconds(3.0);
    w.TapOn(menu.respawnPanel->thanksBtn->GetObject());
    game::GameWinPanel& result = *menu.gameWinPanel;
    ASSERT_TRUE(Open(&result));
    ASSERT_GT(result.TotalGold(), 0);
    EXPECT_EQ(CoinText(), std::to_string(before + result.TotalGold())) << "in the frame the result paid";

    w.StepSeconds(2.0);
    w.TapOn(result.adButton->GetObject());
    ASSERT_EQ(s.net->Count("ShowRewarded"), 1);
    s.net->Raise(engine::AdEventType::Displayed, engine::AdFormat::Rewarded,
                 GameSdk::AdsHelper::ADMOB_REWARDVIDEO_ID);
    s.net->Raise(engine::AdEventType::RewardReceived, engine::AdFormat::Rewarded,
                 GameSdk::AdsHelper::ADMOB_REWARDVIDEO_ID);
    s.net->Raise(engine::AdEventType::Hidden, engine::AdFormat::Rewarded,
                 GameSdk::AdsHelper::ADMOB_REWARDVIDEO_ID);
    ASSERT_TRUE(w.StepUntil([&] { return result.PaidGold() == 2 * result.TotalGold(); }, 60));
    EXPECT_EQ(CoinText(), std::to_string(before + 2 * result.TotalGold())) << "after the double";
    EXPECT_EQ(result.currentScoreText->GetText(), "42");
    EXPECT_EQ(menu.scoreText->GetText(), "42")
        << "the HUD behind the result shows another score than the result";

    logic.SetCurrentGold(12500);
    w.StepFrames(1);
    EXPECT_EQ(CoinText(), "12.50k");
}

// A panel's words are drawn in the frame it opens (the revive offer's, at game over).
TEST(PanelWords, APanelHasItsWordsInTheFrameItOpens)
{
    // A language chosen anew, as at a first start: the scene is built before the words are read.
    ads_test::ScriptedAds s([] { InstallHostWithLanguage("de", -1); });
    game_test::TestWorld& w = *s.world;
    w.StartPlaying();
    ASSERT_TRUE(ReachGameOver(w));
    SceneObject& revive = MainMenu::Instance().respawnPanel->GetObject();
    ASSERT_TRUE(revive.ActiveInHierarchy());
    EXPECT_EQ(TextOfWord(revive, "Hint"), LanguageCtrl::GetWordByKey(11));
    EXPECT_NE(TextOfWord(revive, "Title"), "");
    EXPECT_NE(TextOfWord(MainMenu::Instance().respawnPanel->adBtn->GetObject(), "Caption"), "");
}

// The simulated ad speaks the game's language: the device's at the first start, then the one
// the player picks in the language panel.
TEST(PanelWords, TheSimulatedAdSpeaksTheGamesLanguage)
{
    game_test::WorldOptions options;
    options.beforeLoad = [] { InstallHostWithLanguage("de_AT", -1); };
    game_test::TestWorld w(options);
    w.StartPlaying();
    EXPECT_EQ(engine::AdPlaceholder::Language(), "de");
    MainMenu& menu = MainMenu::Instance();
    w.TapOn(menu.settingBtn->GetObject());
    StepPastOpening(w);
    w.TapOn(menu.settingPanel->languageBtn->GetObject());
    StepPastOpening(w);
    w.TapOn(LanguageItem(LanguagePanelOf(menu), GameLanguage::Thai));
    EXPECT_EQ(engine::AdPlaceholder::Language(), "th");
}

} // namespace screens_test
