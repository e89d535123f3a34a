/** @file
 * The game session: one at a time, what lives in it starts afresh with a new one (as with a
 * new process), and outside a started game its classes answer with plain errors.
 */
#include "economy/bonanza_helper.h"
#include "economy/local_bonanza.h"
#include "economy/prop_ctrl.h"
#include "engine/store/prefs.h"
#include "game/audio_mgr.h"
#include "game/box_obj.h"
#include "game/game_boot.h"
#include "game/game_ctrl.h"
#include "game/game_main.h"
#include "game/game_session.h"
#include "game/game_stats.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "game/move_config.h"
#include "game/normal_res_ctrl.h"
#include "tests/game/game_test_env.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
using engine::Prefs;
using game::GameSession;
using game::LogicCtrl;

TEST(GameSession, OneAtATimeAndNoneOutsideAStartedGame)
{
    EXPECT_EQ(GameSession::InstanceIfAny(), nullptr);
    EXPECT_EQ(LogicCtrl::InstanceIfAny(), nullptr);
    EXPECT_THROW(LogicCtrl::Init(), std::logic_error);
    EXPECT_THROW(game::PropCtrl::State(), std::logic_error);
    EXPECT_THROW(game::GameStats::Counters(), std::logic_error);
    EXPECT_FALSE(game::GameMain::IsMoneyModel());
    EXPECT_EQ(game::LocalBonanza::InstanceIfAny(), nullptr);
    // A late answer of the cash-reward SDK finds no ask and no ledger: nothing runs.
    EXPECT_NO_THROW(game::BonanzaHelper::GetMoneyReward(game::BonanzaGetResult::Success, 1, 0.5f, 0.0f));
    {
        GameSession session;
        EXPECT_EQ(GameSession::InstanceIfAny(), &session);
        EXPECT_THROW(GameSession second, std::logic_error);
        EXPECT_EQ(GameSession::InstanceIfAny(), &session)
            << "a refused second session leaves the first running";
    }
    EXPECT_EQ(GameSession::InstanceIfAny(), nullptr);
}

TEST(GameSession, EachBootStartsWithAFreshSession)
{
    testing_support::TempDir dir;
    game::BootOptions options;
    options.dataDir = dir.Path();
    options.draw = false;
    {
        game::GameBoot boot(options);
        EXPECT_EQ(GameSession::InstanceIfAny(), &boot.Session());
        LogicCtrl::Instance().SetCurrentGold(40);
        // Changed behind the cache: this run keeps answering from its cache.
        Prefs::SetInt(LogicCtrl::KEY_GOLD, 70);
        EXPECT_EQ(LogicCtrl::Instance().CurrentGold(), 40);
    }
    EXPECT_EQ(GameSession::InstanceIfAny(), nullptr);
    game::GameBoot again(options);
    EXPECT_EQ(LogicCtrl::Instance().CurrentGold(), 70) << "a new start reads the stored value again";
}

// The session is handed down, not looked up: the running level holds the session of the boot
// that loaded its scene, with the scene's services, and the launcher fruit reaches them through
// that level. A second boot hands down its own session, not the first one's (gone by then).
TEST(GameSession, EachBootHandsItsSessionToTheLevelAndItsFruits)
{
    testing_support::TempDir dir;
    game::BootOptions options;
    options.dataDir = dir.Path();
    options.draw = false;
    for (int start = 0; start < 2; ++start)
    {
        game::GameBoot boot(options);
        boot.Engine().StepFrames(70); // past the level's first refill (1 s)
        game::LevelCtrl* level = game::GameCtrl::Instance().CurLevelCtrl();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(game::GameCtrl::Instance().Session(), &boot.Session()) << "start " << start;
        EXPECT_EQ(level->Session(), &boot.Session()) << "start " << start;
        EXPECT_EQ(level->Logic(), boot.Session().logic.get());
        EXPECT_TRUE(level->resCtrl && level->moveConfig && level->audioMgr && level->saveManager);
        game::BoxObj* fruit = level->CurrentThrowBoxObj();
        ASSERT_NE(fruit, nullptr);
        EXPECT_EQ(fruit->Level(), level);
        EXPECT_EQ(fruit->GetScale(), boot.Session().logic->GetFruitScale(fruit->CurrentLevel()));
    }
}

} // namespace
