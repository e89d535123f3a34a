/** @file
 * The game's panels on the real scene, driven by taps through the input service and by
 * fixed-step frames: the end of a round (revive offer with its countdown and rewarded video,
 * the result paying coins and its double), the celebrations' pacing, the rating prompt's
 * rules, the skin shop, the sound switch, the links of the settings, and the language.
 * Rewarded videos come from a scripted ad network whose side the test plays.
 */
#include "ads/ad_ctrl.h"
#include "ads/ads_helper.h"
#include "economy/prop_ctrl.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/gui/text.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/platform.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "game/audio_mgr.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_ctrl.h"
#include "game/game_obj_container.h"
#include "game/game_session.h"
#include "game/global_config.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "game/normal_res_ctrl.h"
#include "screens/congratulation_panel.h"
#include "screens/game_win_panel.h"
#include "screens/main_menu.h"
#include "screens/rating_panel.h"
#include "screens/respawn_panel.h"
#include "screens/setting_panel.h"
#include "screens/skin_panel.h"
#include "screens/toggle_button.h"
#include "tests/ads/ads_test_world.h"
#include "tests/screens/panel_helpers.h"
#include "ui/language_ctrl.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace ui;

namespace screens_test
{
namespace
{
using engine::AdEventType;
using engine::AdFormat;
using engine::Prefs;
using game::GameCtrl;
using game::LogicCtrl;
using game::MainMenu;

const std::string REWARD = GameSdk::AdsHelper::ADMOB_REWARDVIDEO_ID;

/// The scripted network plays a rewarded video to its end (`rewarded`) or closes it early.
void PlayVideo(ads_test::ScriptedAds& s, bool rewarded)
{
    ASSERT_EQ(s.net->Count("ShowRewarded"), 1) << "no video was asked for";
    s.net->Raise(AdEventType::Displayed, AdFormat::Rewarded, REWARD);
    if (rewarded)
        s.net->Raise(AdEventType::RewardReceived, AdFormat::Rewarded, REWARD);
    s.net->Raise(AdEventType::Hidden, AdFormat::Rewarded, REWARD);
    s.world->StepSeconds(0.4); // the wrapper waits 0.25 s after the close for a late reward
}

std::string TextOf(const engine::Handle<engine::Text>& text)
{
    return text ? text->GetText() : "<none>";
}

} // namespace

// Left alone, the offer counts 5, 4, 3, 2, 1, shows "No, thanks" from half time, and after
// 5 s the round ends: the result opens, the score is reset and the round counted.
TEST(RespawnPanel, CountsDownThenTheRoundEnds)
{
    ads_test::ScriptedAds s;
    game_test::TestWorld& w = *s.world;
    w.StartPlaying();
    LogicCtrl::Instance().SetCurrentScore(42);
    const int played = LogicCtrl::Instance().PlayedCount();
    ASSERT_TRUE(ReachGameOver(w));
    game::RespawnPanel& panel = *MainMenu::Instance().respawnPanel;
    ASSERT_TRUE(panel.GetObject().ActiveSelf());

    std::vector<std::string> shown;
    const double openedAt = game_test::TestWorld::Now();
    bool thanksSeenBefore = false;
    double thanksAt = -1.0;
    while (panel.GetObject().ActiveSelf() && game_test::TestWorld::Now() - openedAt < 6.0)
    {
        const std::string text = TextOf(panel.timeLeftText);
        if (shown.empty() || shown.back() != text)
            shown.push_back(text);
        const bool thanks = panel.thanksBtn->GetObject().ActiveSelf();
        if (thanks && thanksAt < 0.0)
            thanksAt = game_test::TestWorld::Now() - openedAt;
        thanksSeenBefore = thanksSeenBefore || (thanks && game_test::TestWorld::Now() - openedAt < 2.4);
        w.StepFrames(1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_FALSE(thanksSeenBefore);
    EXPECT_NEAR(thanksAt, 2.5, 0.1);
    EXPECT_FALSE(panel.GetObject().ActiveSelf());
    EXPECT_NEAR(game_test::TestWorld::Now() - openedAt, 5.0, 0.1);
    EXPECT_TRUE(MainMenu::Instance().gameWinPanel->GetObject().ActiveSelf()) << "the result did not open";
    EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 0);
    EXPECT_EQ(LogicCtrl::Instance().PlayedCount(), played + 1);
    EXPECT_EQ(TextOf(MainMenu::Instance().gameWinPanel->currentScoreText), "42");
}

// A video asked for at 4 s freezes the countdown at 1; a video closed early lets it run out
// about a second later, a second tap meanwhile asks for nothing; a video watched revives.
TEST(RespawnPanel, RewardedVideoPausesTheCountdownAndRevives)
{
    for (const bool watched : {false, true})
    {
        SCOPED_TRACE(watched ? "watched" : "closed early");
        ads_test::ScriptedAds s;
        game_test::TestWorld& w = *s.world;
        s.InitAndLoad();
        w.StartPlaying();
        ASSERT_TRUE(ReachGameOver(w));
        game::RespawnPanel& panel = *MainMenu::Instance().respawnPanel;
        w.StepSeconds(4.0);
        w.TapOn(panel.adBtn->GetObject());
        w.TapOn(panel.adBtn->GetObject()); // a second tap while the video is asked for
        EXPECT_TRUE(panel.IsPauseTime());
        const float frozenAt = panel.Elapsed();
        w.StepSeconds(3.0); // the video plays
        EXPECT_EQ(panel.Elapsed(), frozenAt) << "the countdown ran while the video played";
        EXPECT_EQ(TextOf(panel.timeLeftText), "1");
        PlayVideo(s, watched);
        if (!watched)
        {
            EXPECT_FALSE(panel.IsPauseTime());
            EXPECT_TRUE(panel.GetObject().ActiveSelf());
            ASSERT_TRUE(w.StepUntil([&] { return !panel.GetObject().ActiveSelf(); }, 90));
            EXPECT_TRUE(MainMenu::Instance().gameWinPanel->GetObject().ActiveSelf());
            continue;
        }
        EXPECT_FALSE(panel.GetObject().ActiveSelf());
        EXPECT_FALSE(MainMenu::Instance().gameWinPanel->GetObject().ActiveSelf());
        EXPECT_EQ(w.RunningLevel().LevelState(), game::LevelState::InGame);
        EXPECT_EQ(CountQueued(w, "merge_revive"), 1);
        w.StepSeconds(6.0);
        EXPECT_FALSE(MainMenu::Instance().gameWinPanel->GetObject().ActiveSelf())
            << "no second countdown ran on";
    }
}

// The result pays the board's coins at once (three fruits of level 0 and one of level 4),
// reveals the two levels together 0.4 s after its reveal starts, then the total; the video
// pays the same again and the total shows what was paid; restart starts a new round.
TEST(GameWinPanel, PaysTheBoardThenDoublesItByVideo)
{
    ads_test::ScriptedAds s;
    game_test::TestWorld& w = *s.world;
    s.InitAndLoad();
    w.StartPlaying();
    for (float x : {-3.0f, -1.8f, -0.6f})
        w.SpawnFruit(0, x, w.RestingY(0));
    w.SpawnFruit(4, 2.5f, w.RestingY(4));
    LogicCtrl& logic = LogicCtrl::Instance();
    const int a = logic.GetFruitScore(0);
    const int b = logic.GetFruitScore(4);
    const int goldBefore = logic.CurrentGold();
    ASSERT_TRUE(ReachGameOver(w));
    game::RespawnPanel& revive = *MainMenu::Instance().respawnPanel;
    w.StepSeconds(2.6);
    w.TapOn(revive.thanksBtn->GetObject());

    game::GameWinPanel& result = *MainMenu::Instance().gameWinPanel;
    ASSERT_TRUE(result.GetObject().ActiveSelf());
    // Each slot shows how many fruits of its level the board held, lowest level first.
    std::vector<std::string> counts;
    for (int level = 0; level <= 10; ++level)
        if (const int n = w.CountOfLevel(level))
            counts.push_back("x" + std::to_string(n));
    EXPECT_EQ(result.TotalGold(), 3 * a + b + w.CountOfLevel(1) * logic.GetFruitScore(1) +
                                      w.CountOfLevel(2) * logic.GetFruitScore(2) +
                                      w.CountOfLevel(3) * logic.GetFruitScore(3));
    const int total = result.TotalGold();
    EXPECT_EQ(logic.CurrentGold(), goldBefore + total) << "paid at once";
    EXPECT_FALSE(result.totalObj->ActiveSelf());

    auto shownSlots = [&]
    {
        int n = 0;
        for (const auto& slot : result.fruitList)
            n += slot->GetObject().ActiveSelf() ? 1 : 0;
        return n;
    };
    w.StepSeconds(1.3);
    EXPECT_EQ(shownSlots(), 0) << "slots before the reveal's first 0.4 s";
    w.StepSeconds(0.2);
    EXPECT_GE(shownSlots(), 2) << "the first pair";
    ASSERT_TRUE(w.StepUntil([&] { return result.totalObj->ActiveSelf(); }, 180));
    EXPECT_EQ(TextOf(result.totalGoldText), std::to_string(total));
    ASSERT_GE(counts.size(), 2u);
    for (std::size_t i = 0; i < counts.size() && i < result.fruitList.size(); ++i)
    {
        engine::SceneObject* label = result.fruitList[i]->GetGameObj(1);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetComponent<engine::Text>()->GetText(), counts[i]) << "slot " << i;
    }

    w.TapOn(result.adButton->GetObject());
    w.TapOn(result.adButton->GetObject());
    PlayVideo(s, true);
    EXPECT_EQ(logic.CurrentGold(), goldBefore + 2 * total);
    EXPECT_EQ(TextOf(result.totalGoldText), std::to_string(2 * total));
    EXPECT_FALSE(result.adButton->IsInteractable());
    EXPECT_FALSE(result.doubleObj->ActiveSelf());
    EXPECT_EQ(CountQueued(w, "merge_revive"), 1);

    w.TapOn(result.restartButton->GetObject());
    w.StepFrames(2);
    EXPECT_EQ(CountQueued(w, "merge_restart"), 1);
    EXPECT_NE(MainMenu::InstanceIfAny(), nullptr);
    EXPECT_FALSE(MainMenu::Instance().gameWinPanel->GetObject().ActiveSelf()) << "a new scene, panels closed";
    EXPECT_TRUE(w.Fruits().empty()) << "the new round starts with an empty box";
    EXPECT_EQ(logic.CurrentScore(), 0);
}

// Coins near the largest 32-bit value: the result's payment and its doubling stop there
// instead of wrapping to a negative balance (2147483640 once became -2147482726).
TEST(GameWinPanel, PaymentsStopAtTheLargestBalance)
{
    ads_test::ScriptedAds s;
    game_test::TestWorld& w = *s.world;
    s.InitAndLoad();
    w.StartPlaying();
    w.SpawnFruit(4, 2.5f, w.RestingY(4));
    LogicCtrl& logic = LogicCtrl::Instance();
    logic.SetCurrentGold(2147483640);
    ASSERT_TRUE(ReachGameOver(w));
    w.StepSeconds(2.6);
    w.TapOn(MainMenu::Instance().respawnPanel->thanksBtn->GetObject());
    game::GameWinPanel& result = *MainMenu::Instance().gameWinPanel;
    ASSERT_TRUE(result.GetObject().ActiveSelf());
    ASSERT_GT(result.TotalGold(), 7);
    EXPECT_EQ(logic.CurrentGold(), std::numeric_limits<int>::max());
    ASSERT_TRUE(w.StepUntil([&] { return result.totalObj->ActiveSelf(); }, 180));
    w.TapOn(result.adButton->GetObject());
    PlayVideo(s, true);
    EXPECT_EQ(logic.CurrentGold(), std::numeric_limits<int>::max());
    EXPECT_EQ(engine::Prefs::GetInt(LogicCtrl::KEY_GOLD, 0), std::numeric_limits<int>::max());
    // Spending still works from there, and never goes below nothing.
    logic.AddGold(-5);
    EXPECT_EQ(logic.CurrentGold(), std::numeric_limits<int>::max() - 5);
    logic.AddGold(std::numeric_limits<int>::min());
    EXPECT_EQ(logic.CurrentGold(), 0);
}

// The celebration waits for the interstitial pacing (180 s of a first play) and 45 s after
// its last closing; its close button appears after 2.5 s and closing tries an interstitial.
TEST(CongratulationPanel, ShowsOnlyWhenAnInterstitialMayFollow)
{
    ads_test::ScriptedAds s;
    game_test::TestWorld& w = *s.world;
    s.InitAndLoad();
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    game::CongratulationPanel& panel = *menu.congratulationPanel;
    const auto sprite = game::NormalResCtrl::Instance().GetEquippedSkinSprite(7);
    menu.OpenLevelUpPanel(sprite);
    EXPECT_FALSE(panel.GetObject().ActiveSelf()) << "shown in the first 180 s of a first play";

    game::GameSession::InstanceIfAny()->adPacing.lastAdsShowTime -= 181; // the first-play wait is over
    menu.OpenLevelUpPanel(sprite);
    ASSERT_TRUE(panel.GetObject().ActiveSelf());
    w.StepSeconds(2.4);
    EXPECT_FALSE(panel.closeButton->GetObject().ActiveSelf());
    w.StepSeconds(0.2);
    ASSERT_TRUE(panel.closeButton->GetObject().ActiveSelf());
    const int interstitials = s.net->Count("ShowInterstitial");
    w.TapOn(panel.closeButton->GetObject());
    EXPECT_FALSE(panel.GetObject().ActiveSelf());
    EXPECT_EQ(s.net->Count("ShowInterstitial"), interstitials + 1);

    w.StepSeconds(30.0);
    menu.OpenLevelUpPanel(sprite);
    EXPECT_FALSE(panel.GetObject().ActiveSelf()) << "within 45 s of the last closing";
    w.StepSeconds(15.5);
    menu.OpenLevelUpPanel(sprite);
    EXPECT_TRUE(panel.GetObject().ActiveSelf());
}

// Through the game: a merge that makes a level-7 fruit opens the celebration (once the
// first-play wait is over) with that fruit's picture; the end of a round on a later login day
// with no round finished today offers the rating prompt.
TEST(CongratulationPanel, ALevelSevenMergeOpensItAndARoundEndOffersTheRating)
{
    ads_test::ScriptedAds s;
    game_test::TestWorld& w = *s.world;
    s.InitAndLoad();
    w.StartPlaying();
    game::GameSession::InstanceIfAny()->adPacing.lastAdsShowTime -= 181;
    const float r = w.Radius(6) * 0.97f - 0.02f;
    w.SpawnFruit(6, -r, w.RestingY(6));
    w.SpawnFruit(6, r, w.RestingY(6));
    MainMenu& menu = MainMenu::Instance();
    ASSERT_TRUE(w.StepUntil([&] { return menu.congratulationPanel->GetObject().ActiveSelf(); }, 120))
        << "no celebration of the level-7 fruit";
    EXPECT_EQ(menu.congratulationPanel->fruitImage->GetSprite(),
              game::NormalResCtrl::Instance().GetEquippedSkinSprite(7));
    w.StepSeconds(2.6);
    w.TapOn(menu.congratulationPanel->closeButton->GetObject());

    game::PropCtrl::State().s_LoginDays = 3;
    game::PropCtrl::State().s_RatingShowCount = 0;
    LogicCtrl::Instance().SetPlayedCount(0);
    ASSERT_TRUE(ReachGameOver(w));
    w.StepSeconds(2.6);
    w.TapOn(menu.respawnPanel->thanksBtn->GetObject());
    EXPECT_TRUE(menu.gameWinPanel->GetObject().ActiveSelf());
    EXPECT_TRUE(menu.ratingPanel->GetObject().ActiveSelf()) << "no rating prompt at the end of the round";
    EXPECT_EQ(game::PropCtrl::State().s_RatingShowCount, 1);
}

// The rating prompt by login day and rounds finished today, at most three a day, never after
// a grade; four stars store the grade, five also open the store page.
TEST(RatingPanel, ShowsByLoginDayAndRoundsAndStoresTheGrade)
{
    struct Case
    {
        bool newGame;
        int loginDays;
        int played;
        int shownToday;
        int grade;
        bool shows;
    };
    const Case cases[] = {
        {false, 1, 0, 0, 0, false}, {false, 3, 0, 2, 0, true},  {false, 3, 0, 3, 0, false},
        {false, 3, 1, 0, 0, false}, {true, 1, 2, 0, 0, true},   {true, 1, 1, 0, 0, false},
        {true, 2, 2, 0, 0, false},  {false, 2, 0, 0, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "new game " << c.newGame << ", day " << c.loginDays << ", played "
                                        << c.played << ", shown " << c.shownToday << ", grade " << c.grade);
        game_test::TestWorld w;
        w.StepFrames(2);
        game::PropCtrl::State().s_LoginDays = c.loginDays;
        game::PropCtrl::State().s_RatingShowCount = c.shownToday;
        LogicCtrl::Instance().SetPlayedCount(c.played);
        Prefs::SetInt(game::RatingPanel::KEY_COMMENT_GRADE, c.grade);
        MainMenu::Instance().TryShowRating(c.newGame);
        EXPECT_EQ(MainMenu::Instance().ratingPanel->GetObject().ActiveSelf(), c.shows);
        EXPECT_EQ(game::PropCtrl::State().s_RatingShowCount, c.shownToday + (c.shows ? 1 : 0));
    }

    for (const int grade : {4, 5})
    {
        SCOPED_TRACE(grade);
        std::vector<std::string> opened;
        game_test::WorldOptions options;
        options.beforeLoad = [&opened] { InstallRecordingHost(opened); };
        game_test::TestWorld w(options);
        w.StepFrames(2);
        game::RatingPanel& panel = *MainMenu::Instance().ratingPanel;
        panel.GetObject().SetActive(true);
        StepPastOpening(w);
        EXPECT_FALSE(panel.okBtn->IsInteractable()) << "OK before a star is chosen";
        w.TapOn(*panel.starChanging->Stars[static_cast<std::size_t>(grade - 1)]->Parent());
        EXPECT_EQ(panel.starChanging->Grade, grade);
        w.TapOn(panel.okBtn->GetObject());
        EXPECT_FALSE(panel.GetObject().ActiveSelf());
        EXPECT_EQ(Prefs::GetInt(game::RatingPanel::KEY_COMMENT_GRADE), grade);
        EXPECT_EQ(opened,
                  grade == 5 ? std::vector<std::string>{game::RatingPanel::URL} : std::vector<std::string>{});
        EXPECT_FALSE(game::RatingPanel::IsShouldShowPanel(0)) << "no prompt after a grade";
    }
}

// The shop: skin 0 owned and equipped; the first purchase costs the price of none bought
// whatever skin is chosen, the next the price of one bought; buying does not equip; a skin
// owned already is not bought twice.
TEST(SkinPanel, BuysAtTheRisingPriceAndEquipsOnlyWhenAsked)
{
    game_test::TestWorld w;
    w.StartPlaying();
    LogicCtrl& logic = LogicCtrl::Instance();
    const int first = logic.GetSkinPrice(0);
    const int second = logic.GetSkinPrice(1);
    logic.SetCurrentGold(first + second + 5);
    MainMenu& menu = MainMenu::Instance();
    w.TapOn(menu.skinBtn->GetObject());
    game::SkinPanel& shop = *menu.skinPanel;
    ASSERT_TRUE(shop.GetObject().ActiveSelf()) << "the skin button did not open the shop";
    StepPastOpening(w);
    EXPECT_EQ(shop.CurrentSkin(), 0);
    EXPECT_TRUE(shop.equipObj->ActiveSelf());
    EXPECT_FALSE(shop.equipButton->GetObject().ActiveSelf()) << "skin 0 is equipped already";

    w.TapOn(*shop.skinList[2]->GetGameObj(0));
    EXPECT_EQ(shop.CurrentSkin(), 2);
    EXPECT_TRUE(shop.priceObj->ActiveSelf());
    EXPECT_EQ(TextOf(shop.priceText), std::to_string(first));
    w.TapOn(shop.buyButton->GetObject());
    EXPECT_EQ(Prefs::GetInt("unlock_skin_2"), 1);
    EXPECT_EQ(logic.CurrentGold(), second + 5);
    EXPECT_EQ(logic.EquippedSkin(), 0) << "buying equipped the skin";
    EXPECT_TRUE(menu.newSkinPanel->GetObject().ActiveSelf()) << "no celebration";
    menu.newSkinPanel->GetObject().SetActive(false);
    EXPECT_TRUE(shop.equipButton->GetObject().ActiveSelf());

    shop.BuyCurrentGoods();
    EXPECT_EQ(logic.CurrentGold(), second + 5) << "an owned skin was bought again";

    w.TapOn(*shop.skinList[1]->GetGameObj(0));
    EXPECT_EQ(TextOf(shop.priceText), std::to_string(second));
    w.TapOn(*shop.skinList[2]->GetGameObj(0));
    w.TapOn(shop.equipButton->GetObject());
    EXPECT_EQ(logic.EquippedSkin(), 2);
    EXPECT_FALSE(shop.equipButton->GetObject().ActiveSelf());
}

// The sound switch stores "Sound_State" and mutes the game; the links of the settings go to
// the host: the mail through the host bridge, the policy and terms to the browser.
TEST(SettingPanel, SoundSwitchAndLinks)
{
    std::vector<std::string> opened;
    game_test::WorldOptions options;
    options.beforeLoad = [&opened] { InstallRecordingHost(opened); };
    game_test::TestWorld w(options);
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    w.TapOn(menu.settingBtn->GetObject());
    game::SettingPanel& settings = *menu.settingPanel;
    ASSERT_TRUE(settings.GetObject().ActiveSelf());
    StepPastOpening(w);
    ASSERT_TRUE(settings.soundToggle->IsSelected());
    w.TapOn(settings.soundToggle->GetObject());
    EXPECT_EQ(Prefs::GetInt(game::SettingPanel::KEY_SOUND_STATE, 1), 0);
    EXPECT_FALSE(game::SettingPanel::IsSoundOpen());
    w.TapOn(settings.soundToggle->GetObject());
    EXPECT_TRUE(game::SettingPanel::IsSoundOpen());

    w.TapOn(settings.privacyBtn->GetObject());
    w.TapOn(settings.termsBtn->GetObject());
    w.TapOn(settings.contactBtn->GetObject());
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], game::GlobalConfig::policyLink);
    EXPECT_EQ(opened[1], game::GlobalConfig::termsUseLink);
    EXPECT_EQ(opened[2].rfind(std::string("mailto:") + game::GlobalConfig::contactEmail, 0), 0u) << opened[2];

    w.TapOn(settings.closeBtn->GetObject());
    EXPECT_FALSE(settings.GetObject().ActiveSelf());
}

// The language: the device's at the first start (English for one the game does not speak),
// the stored one after; a choice in the language panel changes every text at once.
TEST(LanguagePanel, ChoosesStoresAndRefreshesEveryText)
{
    struct Case
    {
        const char* device;
        int stored;
        GameLanguage expected;
    };
    for (const Case c : {Case{"pt_BR", -1, GameLanguage::Portuguese},
                         {"ja_JP", -1, GameLanguage::English},
                         {"de", 5, GameLanguage::Thai},
                         {"fr", 9, GameLanguage::French}})
    {
        SCOPED_TRACE(c.device);
        game_test::WorldOptions options;
        options.beforeLoad = [&] { InstallHostWithLanguage(c.device, c.stored); };
        game_test::TestWorld w(options);
        w.StepFrames(2);
        EXPECT_EQ(LanguageCtrl::GetCurLanguage(), static_cast<int>(c.expected));
        EXPECT_EQ(Prefs::GetInt(LanguageCtrl::KEY_PLAYER_LANGUAGE), static_cast<int>(c.expected)) << "stored";
    }

    game_test::WorldOptions options;
    options.beforeLoad = [] { InstallHostWithLanguage("en_US", -1); };
    game_test::TestWorld w(options);
    w.StartPlaying();
    MainMenu& menu = MainMenu::Instance();
    w.TapOn(menu.settingBtn->GetObject());
    StepPastOpening(w);
    EXPECT_EQ(TextOfWord(*menu.settingPanel->closeBtn->GetObject().Parent(), "Title"), "Settings");
    w.TapOn(menu.settingPanel->languageBtn->GetObject());
    StepPastOpening(w);
    game::LanguagePanel& languages = LanguagePanelOf(menu);
    ASSERT_TRUE(languages.GetObject().ActiveSelf());
    // Each language by its own name, with the name in the current language below it; a
    // language without a second word shows its name alone, centred.
    for (int l = 0; l < LanguageCtrl::LANGUAGE_COUNT; ++l)
    {
        SCOPED_TRACE(l);
        engine::SceneObject& item = LanguageItem(languages, static_cast<GameLanguage>(l));
        const std::string own = LanguageCtrl::GetWordByKey(languages.startLanguageKey + 2 * l);
        const std::string sub = LanguageCtrl::GetWordByKey(languages.startLanguageKey + 2 * l + 1);
        EXPECT_EQ(TextOfWord(item, "Name"), sub.empty() ? own : "");
        EXPECT_EQ(TextOfWord(item, "Title"), sub.empty() ? "" : own);
        EXPECT_EQ(TextOfWord(item, "Subtitle"), sub);
    }
    EXPECT_EQ(TextOfWord(LanguageItem(languages, GameLanguage::German), "Title"), "Deutsch");
    EXPECT_EQ(TextOfWord(LanguageItem(languages, GameLanguage::German), "Subtitle"), "German");
    w.TapOn(LanguageItem(languages, GameLanguage::German));
    EXPECT_EQ(LanguageCtrl::GetCurLanguage(), static_cast<int>(GameLanguage::German));
    EXPECT_EQ(Prefs::GetInt(LanguageCtrl::KEY_PLAYER_LANGUAGE), static_cast<int>(GameLanguage::German));
    EXPECT_EQ(TextOfWord(*menu.settingPanel->closeBtn->GetObject().Parent(), "Title"), "Einstellungen");
    EXPECT_EQ(LanguageItem(languages, GameLanguage::German).SiblingIndex(), 0)
        << "the current language first";
    // A panel never opened before shows the new words when it opens.
    menu.ratingPanel->GetObject().SetActive(true);
    w.StepFrames(2);
    EXPECT_EQ(TextOfWord(*menu.ratingPanel->okBtn->GetObject().Parent(), "Title"), "Gefällt dir Kelvaro?");
}

} // namespace screens_test
