/** @file
 * The money panel on the real HUD: the cash button for money users only, hiding and showing,
 * the ledger's listener and its end with the panel, the fly-in pool and its limit, the amount
 * texts, and a picture of the HUD.
 */
#include "economy/local_bonanza.h"
#include "economy/money_panel.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/text.h"
#include "engine/render/display.h"
#include "engine/store/prefs.h"
#include "game/game_main.h"
#include "game/logic_ctrl.h"
#include "tests/economy/economy_world.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace economy_test
{
namespace
{
using game::MoneyPanel;

// Attribution text stored under "appsflyer_data" before the scene loads. With it
// GameMain::IsMoneyModel() reads true, and a launch without it reads false.
constexpr const char* PAID_INSTALL =
    R"({"af_status":"Non-organic","media_source":"Facebook Ads","is_fb":true})";

/// Where pictures of the tests go: $KELVARO_SHOT_DIR, else the test's temporary folder.
std::filesystem::path ShotDir(const testing_support::TempDir& fallback)
{
    // An unset variable and one set to an empty text both lead to the fallback folder.
    const char* dir = std::getenv("KELVARO_SHOT_DIR");
    return dir && *dir ? std::filesystem::path(dir) : fallback.Path();
}

class MoneyPanelOnHud : public ::testing::Test
{
protected:
    void SetUp() override { TestTime::Reset(); }
    void TearDown() override { world.reset(); }
    // Builds the world here and not in SetUp, because tests differ in attribution and rendering.
    // The attribution has to be stored in beforeLoad: the panel settles whether to show the cash
    // button while the scene starts.
    void Start(bool paid, bool render = false)
    {
        game_test::WorldOptions options;
        options.render = render;
        const auto path = dir.Path();
        options.beforeLoad = [paid, path]
        {
            TestTime::Install(path);
            if (paid)
                engine::Prefs::SetString("appsflyer_data", PAID_INSTALL);
        };
        world = std::make_unique<game_test::TestWorld>(path, options);
        world->StepFrames(2);
        ASSERT_NE(MoneyPanel::InstanceIfAny(), nullptr);
    }
    // Looks the panel up on each call, since ReloadScene() replaces it. A reference kept from
    // before a reload would point at the old panel. Needs a started world.
    MoneyPanel& Panel() { return *MoneyPanel::InstanceIfAny(); }
    static bool Shown(const engine::Handle<engine::Button>& b) { return b->GetObject().ActiveInHierarchy(); }

    testing_support::TempDir dir;
    std::unique_ptr<game_test::TestWorld> world;
};

TEST_F(MoneyPanelOnHud, TheCashButtonShowsToMoneyUsersOnly)
{
    // Each pass has its own folder, so the attribution stored by one launch cannot reach the
    // other.
    for (const bool paid : {false, true})
    {
        SCOPED_TRACE(paid);
        testing_support::TempDir own;
        game_test::WorldOptions options;
        const auto path = own.Path();
        options.beforeLoad = [paid, path]
        {
            TestTime::Install(path);
            if (paid)
                engine::Prefs::SetString("appsflyer_data", PAID_INSTALL);
        };
        world = std::make_unique<game_test::TestWorld>(path, options);
        world->StepFrames(2);
        EXPECT_EQ(game::GameMain::IsMoneyModel(), paid);
        EXPECT_TRUE(Shown(Panel().coinBtn));
        EXPECT_EQ(Shown(Panel().cashBtn), paid);

        // HideSelf() switches both buttons off, but ShowSelf() brings back the cash button only,
        // and that for money users only.
        Panel().HideSelf();
        EXPECT_FALSE(Shown(Panel().coinBtn));
        EXPECT_FALSE(Shown(Panel().cashBtn));
        Panel().ShowSelf();
        EXPECT_FALSE(Shown(Panel().coinBtn)) << "showing the panel again leaves the coin button as it was";
        EXPECT_EQ(Shown(Panel().cashBtn), paid);
        // Ends the world while its folder still exists; "own" goes at the end of this pass, but
        // the world is a fixture member and would outlive it.
        world.reset();
    }
}

TEST_F(MoneyPanelOnHud, ABalanceChangeLeavesTheTextsAndAGonePanelStopsListening)
{
    Start(true);
    // This reference is used on both sides of the scene reload below, so the test relies on the
    // ledger outliving the panel.
    game::LocalBonanza& ledger = *game::LocalBonanza::InstanceIfAny();
    const std::string coins = Panel().coinText->GetText();
    const std::string cash = Panel().cashText->GetText();
    EXPECT_EQ(coins, "0");
    EXPECT_EQ(cash, "$0.00");
    ledger.AddCoin(300);
    ledger.AddCash(1.25f);
    world->StepFrames(2);
    EXPECT_EQ(Panel().coinText->GetText(), coins);
    EXPECT_EQ(Panel().cashText->GetText(), cash);
    ASSERT_TRUE(ledger.OnUpdateUserStaticAction);

    world->ReloadScene(); // the new scene's cash text shows the balance it was built with
    EXPECT_EQ(Panel().cashText->GetText(), "$1.25");
    // The coin pill is the HUD's gold counter: the player's gold, not the ledger's coins.
    EXPECT_EQ(Panel().coinText->GetText(), std::to_string(game::LogicCtrl::Instance().CurrentGold()));
    EXPECT_NE(Panel().coinText->GetText(), "300");
    EXPECT_TRUE(ledger.OnUpdateUserStaticAction);

    // The ledger still holds the callback after the panel is destroyed. The next balance change
    // finds the panel gone and drops it, which is why a coin is added before the check.
    engine::DestroyImmediate(&Panel().GetObject());
    ledger.AddCoin(1);
    EXPECT_FALSE(ledger.OnUpdateUserStaticAction) << "the listener of a panel that is gone is dropped";
}

TEST_F(MoneyPanelOnHud, FlyInsReuseTheirClonesAndTheTwentyFirstIsDropped)
{
    Start(true);
    MoneyPanel& panel = Panel();
    // The limit is 20 flights at once. The call with i = 20 finds the counter at 20 and adds
    // neither a flight nor a clone.
    for (int i = 0; i < 21; ++i)
        panel.FlyEffect(MoneyPanel::TYPE_COIN, 0.0f);
    EXPECT_EQ(MoneyPanel::effectObjCount, 20);
    EXPECT_EQ(panel.CoinPool().size(), 20u);
    const engine::Vec3 target = panel.coinBtnPos->GetTransform().Position();

    ASSERT_TRUE(world->StepUntil([] { return MoneyPanel::effectObjCount == 0; }, 600));
    for (const auto& clone : panel.CoinPool())
    {
        EXPECT_FALSE(clone->ActiveSelf());
        EXPECT_LT((clone->GetTransform().Position() - target).Length(), 1e-4f);
    }
    for (int i = 0; i < 3; ++i)
        panel.FlyEffect(MoneyPanel::TYPE_COIN, 0.5f);
    EXPECT_EQ(panel.CoinPool().size(), 20u) << "hidden clones are used again";
    // Type 1 flies from the cash pool but counts in the same counter as the coins: three coins and
    // one cash make the 4 checked below.
    panel.FlyEffect(1, 0.0f);
    EXPECT_EQ(panel.CashPool().size(), 1u);

    // A panel switched off mid-flight counts its flights back and frees their clones.
    EXPECT_EQ(MoneyPanel::effectObjCount, 4);
    panel.GetObject().SetActive(false);
    EXPECT_EQ(MoneyPanel::effectObjCount, 0);
    panel.GetObject().SetActive(true);
    panel.FlyEffect(MoneyPanel::TYPE_COIN, 0.0f);
    EXPECT_EQ(MoneyPanel::effectObjCount, 1);
    EXPECT_EQ(panel.CoinPool().size(), 20u);
}

// Up to and including 10000 a whole amount has no decimals and others have two. Above it the
// amount is divided by 1000: 10000.5 gives 10.0005 and reads "10.00k". There is no larger unit, so
// 2500000 reads "2500.00k".
TEST(MoneyPanelText, AmountsReadAsThePlayerExpects)
{
    struct Case
    {
        float gold;
        const char* text;
    };
    for (const Case c : {Case{10000.0f, "10000"},
                         {10000.5f, "10.00k"},
                         {12500.0f, "12.50k"},
                         {0.5f, "0.50"},
                         {250.0f, "250"},
                         {0.0f, "0"},
                         {1.005f, "1.01"},
                         {2500000.0f, "2500.00k"}})
        EXPECT_EQ(MoneyPanel::GetMoneyStr(c.gold), c.text) << c.gold;
}

TEST_F(MoneyPanelOnHud, PictureOfTheHudWithTheMoneyPanel)
{
    Start(true, true);
    game::LocalBonanza::InstanceIfAny()->AddCoin(1250);
    game::LocalBonanza::InstanceIfAny()->AddCash(3.5f);
    // The texts do not follow balance changes, so only a panel built anew shows the $3.50 added
    // above.
    world->ReloadScene();
    Panel().FlyEffect(MoneyPanel::TYPE_COIN, 0.0f);
    Panel().FlyEffect(1, 0.0f);
    world->StepFrames(8);
    engine::Display* display = engine::Display::Instance();
    ASSERT_NE(display, nullptr);
    const auto file = ShotDir(dir) / "hud_money_panel.png";
    ASSERT_TRUE(display->Screenshot(file));
    // Only the size is checked, which tells a drawn picture from a missing or nearly empty file;
    // the pixels are not compared.
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
}

} // namespace
} // namespace economy_test
