/** @file
 * A whole round played by the built-in player through touches, on the engine's simulated ad
 * network: the first game over offers a revive, the player watches the video to its end and
 * closes it with the ad's own button, plays on; the second game over is declined, the result
 * pays the board's coins, the player doubles them by video and restarts. The new round starts
 * with a score of 0 and one more round counted.
 */
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/platform.h"
#include "engine/store/prefs.h"
#include "game/auto_player.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_stats.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "screens/game_win_panel.h"
#include "screens/main_menu.h"
#include "screens/respawn_panel.h"
#include "tests/ads/ads_test_world.h"
#include "tests/economy/economy_world.h"
#include "tests/screens/panel_helpers.h"

#include <chrono>
#include <gtest/gtest.h>

namespace screens_test
{
namespace
{
using namespace std::chrono_literals;
using game::LogicCtrl;
using game::MainMenu;

/// A fruit held above the fail line: the round ends 3 s later.
engine::Handle<game::BoxObj> HoldAboveTheLine(game_test::TestWorld& w)
{
    game::BoxObj& high = w.SpawnFruit(3, -3.5f, 0.0f, game::BoxState::Create);
    const float lineY = w.FailLine().GetTransform().LocalPosition().y;
    const engine::Vec3 p = high.GetTransform().LocalPosition();
    high.GetTransform().SetLocalPosition({p.x, lineY + high.GetHalfHeightY() + 0.3f, p.z});
    return engine::Handle<game::BoxObj>(high);
}
} // namespace

TEST(WholeRound, TheBuiltInPlayerRevivesDeclinesDoublesAndRestarts)
{
    economy_test::TestTime::Reset();
    testing_support::TempDir dir;
    engine::DesktopAdNetwork* net = nullptr;
    game_test::WorldOptions options;
    options.beforeLoad = [&]
    {
        economy_test::TestTime::Install(dir.Path());
        auto owned = std::make_unique<engine::DesktopAdNetwork>(ads_test::QuickNetwork());
        net = owned.get();
        engine::Platform::SetAds(std::move(owned));
    };
    game_test::TestWorld w(dir.Path(), options);
    engine::SceneObject& playerObj = engine::SceneObject::Create("AutoPlayer");
    playerObj.AddComponent<game::AutoPlayer>();
    engine::KeepAcrossLoads(playerObj);
    // Each frame first gives the network's thread a moment, so its answers come in frame order.
    auto until = [&](const std::function<bool()>& done, int maxFrames)
    {
        for (int i = 0; i < maxFrames && !done(); ++i)
        {
            net->WaitForEvents(1ms);
            w.StepFrames(1);
        }
        return done();
    };
    const int played = LogicCtrl::Instance().PlayedCount();
    w.StepFrames(2);
    game::LevelCtrl* level = &w.RunningLevel();
    ASSERT_TRUE(until([&] { return game::GameStats::Counters().drops >= 8; }, 60 * 60))
        << "the player does not drop";

    // The first game over: the revive offer, a video watched to its end, the round goes on.
    auto blocker = HoldAboveTheLine(w);
    ASSERT_TRUE(until([&] { return MainMenu::Instance().respawnPanel->GetObject().ActiveSelf(); }, 60 * 5));
    ASSERT_TRUE(until([&] { return net->Showing().has_value(); }, 60 * 3)) << "no video for the revive";
    ASSERT_TRUE(until([&] { return !net->Showing().has_value(); }, 60 * 6)) << "the video was never closed";
    ASSERT_TRUE(until([&] { return level->LevelState() == game::LevelState::InGame; }, 60));
    EXPECT_FALSE(MainMenu::Instance().gameWinPanel->GetObject().ActiveSelf());
    EXPECT_FALSE(blocker.Get()) << "the revive kept a small fruit above the line";
    EXPECT_TRUE(w.StepUntilReported("merge_revive", 1));
    const int dropsAfterRevive = game::GameStats::Counters().drops;
    ASSERT_TRUE(until([&] { return game::GameStats::Counters().drops >= dropsAfterRevive + 3; }, 60 * 20))
        << "no play after the revive";

    // The second game over: declined; the result pays, the video doubles it, restart.
    HoldAboveTheLine(w);
    const int goldBefore = LogicCtrl::Instance().CurrentGold();
    ASSERT_TRUE(until([&] { return MainMenu::Instance().gameWinPanel->GetObject().ActiveSelf(); }, 60 * 12))
        << "the round did not end";
    EXPECT_EQ(net->Showing().has_value(), false);
    game::GameWinPanel& result = *MainMenu::Instance().gameWinPanel;
    const int total = result.TotalGold();
    EXPECT_GT(total, 0) << "the board held fruits";
    EXPECT_EQ(LogicCtrl::Instance().CurrentGold(), goldBefore + total);
    ASSERT_TRUE(until([&] { return net->Showing().has_value(); }, 60 * 8)) << "no video for the double";
    ASSERT_TRUE(until([&] { return result.PaidGold() == 2 * total; }, 60 * 8))
        << "the coins were not doubled";
    EXPECT_EQ(LogicCtrl::Instance().CurrentGold(), goldBefore + 2 * total);
    EXPECT_TRUE(w.StepUntilReported("merge_revive", 2));

    ASSERT_TRUE(until([&] { return w.StepUntilReported("merge_restart", 1, 1); }, 60 * 5)) << "no restart";
    w.StepFrames(3);
    EXPECT_EQ(LogicCtrl::Instance().CurrentScore(), 0);
    EXPECT_EQ(LogicCtrl::Instance().PlayedCount(), played + 1);
    EXPECT_FALSE(MainMenu::Instance().gameWinPanel->GetObject().ActiveSelf());
    level = &w.RunningLevel();
    const int drops = game::GameStats::Counters().drops;
    EXPECT_TRUE(until([&] { return game::GameStats::Counters().drops > drops; }, 60 * 5))
        << "the new round is not played";
    EXPECT_EQ(engine::Prefs::GetInt("ad_play_counts"), 2);
}

} // namespace screens_test
