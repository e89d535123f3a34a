/** @file
 * The cash and coin ledger on the real scene: balances and their floors, grants refused
 * offline, pool grants, the cash and coin asks with their 20-second spacing on the trusted
 * clock, the SDK's answers booked against the pending pool, and the one-time cash-out
 * bookkeeping.
 */
#include "economy/bonanza_helper.h"
#include "economy/local_bonanza.h"
#include "economy/prop_ctrl.h"
#include "engine/store/prefs.h"
#include "game/data_mgr.h"
#include "screens/net_error_panel.h"
#include "tests/economy/economy_world.h"

#include <gtest/gtest.h>

namespace economy_test
{
namespace
{
using engine::Prefs;
using game::BonanzaGetResult;
using game::BonanzaHelper;
using game::LocalBonanza;
using game::PropCtrl;
using namespace std::chrono_literals;

// Runs the cash and coin ledger inside a freshly launched scene, one temporary data folder for
// each test. A test changes balances through L(), moves `TestTime::steady` and `TestTime::online`
// by hand, and reads the outcome back from Prefs, PropCtrl's pool counters and the pending ask in
// BonanzaHelper. The spacing between asks passes only when the test advances the steady clock, so
// no test waits for it in real time.
class Ledger : public ::testing::Test
{
protected:
    // The clocks are reset before the launch because the launch installs its trusted clock from
    // them. A failed assertion here skips the test body, so L() is not reached without a ledger.
    void SetUp() override
    {
        TestTime::Reset();
        game::NetErrorPanel::Reset();
        world = Launch(dir.Path());
        ASSERT_NE(LocalBonanza::InstanceIfAny(), nullptr);
    }
    // The clock values are static and outlive the test, so they are put back once the world that
    // reads them is gone.
    void TearDown() override
    {
        world.reset();
        TestTime::Reset();
    }
    // Looked up on every call, so after a restart within a test it gives the new launch's ledger
    // and not a stale reference.
    LocalBonanza& L() { return *LocalBonanza::InstanceIfAny(); }

    // Declared before the world so that it is destroyed after it: the folder outlasts the scene
    // that uses it.
    testing_support::TempDir dir;
    std::unique_ptr<game_test::TestWorld> world;
};

TEST_F(Ledger, BalancesNeverGoBelowZeroAndGrantsNeedAConnection)
{
    EXPECT_TRUE(L().AddCash(1.5f));
    EXPECT_EQ(Prefs::GetString(LocalBonanza::LocalCash), "1.5");
    // True means the change was accepted, not that the full amount was applied: 1.5 - 4.0 stops at
    // 0.
    EXPECT_TRUE(L().AddCash(-4.0f));
    EXPECT_FLOAT_EQ(L().GetCash(), 0.0f);
    EXPECT_TRUE(L().AddCoin(250));
    EXPECT_TRUE(L().AddCoin(-1000));
    EXPECT_EQ(L().GetCoin(), 0);
    EXPECT_TRUE(L().AddCoin(2'000'000'000));
    // 2,000,000,000 twice is 4,000,000,000, past the int limit of 2,147,483,647.
    EXPECT_TRUE(L().AddCoin(2'000'000'000));
    EXPECT_EQ(L().GetCoin(), INT32_MAX) << "a sum past the int range stays at its top";
    EXPECT_EQ(game::NetErrorPanel::ShownCount(), 0);

    // A balance other than zero, so that an untouched balance can be told from a cleared one.
    L().AddCash(0.1f);
    TestTime::online = false;
    int heard = 0;
    L().SetUpdateUserStaticAction([&](bool) { return ++heard, true; });
    EXPECT_FALSE(L().AddCash(5.0f));
    EXPECT_FALSE(L().AddCoin(5));
    EXPECT_FLOAT_EQ(L().GetCash(), 0.1f);
    EXPECT_EQ(L().GetCoin(), INT32_MAX);
    EXPECT_EQ(heard, 0);
    // One panel for each refused grant, and the listener is not told of either.
    EXPECT_EQ(game::NetErrorPanel::ShownCount(), 2);

    // Empty until the callback runs, so the check below tells a refusal from a callback that was
    // not called, and shows that the answer comes before LaunchEvent returns.
    std::optional<bool> launched;
    L().LaunchEvent(
        1, [&](bool ok, const game::RewardInCustomEvent*) { launched = ok; }, 1);
    EXPECT_EQ(launched, false);
    EXPECT_FLOAT_EQ(L().GetCash(), 0.1f);
}

TEST_F(Ledger, APoolGrantPaysItsValueAndLeavesTheCountersAlone)
{
    const auto& pools = game::DataMgr::RewardPools();
    std::vector<bool> answers;
    auto finish = [&](bool ok, const game::RewardInCustomEvent*) { answers.push_back(ok); };
    int heard = 0;
    L().SetUpdateUserStaticAction([&](bool changed) { return heard += changed ? 1 : 0, true; });

    L().LaunchEvent(2, finish, 1);                       // cash
    L().LaunchEvent(10, finish, 1);                      // coins
    L().LaunchEvent(3, finish, 2);                       // another kind of event grants nothing
    L().LaunchEvent(4, LocalBonanza::FinishAction{}, 1); // no callback
    // The event that grants nothing still answers true; the call without a callback adds no
    // answer.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
    // Pool ids start at 1 and the table at 0: pools 2 and 4 are entries 1 and 3, and pool 10 is
    // entry 9.
    EXPECT_FLOAT_EQ(L().GetCash(), pools[1].m_Value + pools[3].m_Value);
    EXPECT_EQ(L().GetCoin(), static_cast<int>(pools[9].m_Value));
    // Pools 2, 10 and 4 each report a change, the last one even without a callback; event 3
    // reports none.
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(PropCtrl::TodayCount(2), 0);
    EXPECT_THROW(L().LaunchEvent(111, finish, 1), std::out_of_range);

    // A listener whose panel is gone is dropped at its first answer.
    L().SetUpdateUserStaticAction([&](bool) { return ++heard, false; });
    L().AddCoin(1);
    L().AddCoin(1);
    // The first coin raises 3 to 4 and the false answer removes the listener, so the second coin
    // is not heard.
    EXPECT_EQ(heard, 4);
    EXPECT_FALSE(L().OnUpdateUserStaticAction);
}

TEST_F(Ledger, ACashAskTakesTheFirstFreePoolAndWaitsTwentySeconds)
{
    L().AskForCash();
    EXPECT_EQ(L().cashRewardID, 1);
    EXPECT_EQ(BonanzaHelper::Pending().activityName, "ID_1");
    ASSERT_TRUE(BonanzaHelper::Pending().OnRewardGet);

    // Five errors are enough to block a pool for the day.
    for (int i = 0; i < 5; ++i)
        PropCtrl::AddErrorRewardID(1);
    TestTime::steady += 19s;
    L().AskForCash();
    EXPECT_EQ(L().cashRewardID, 1) << "19 seconds after an ask that found a pool: no ask";
    TestTime::steady += 1s;
    L().AskForCash();
    EXPECT_EQ(L().cashRewardID, 2) << "pool 1 is blocked for the day";
    EXPECT_EQ(BonanzaHelper::Pending().activityName, "ID_2");

    // With no pool left the ask finds none and may search again at once.
    for (int id = 1; id <= 9; ++id)
        for (int i = 0; i < 5; ++i)
            PropCtrl::AddErrorRewardID(id);
    TestTime::steady += 20s;
    // Drops the callback left by the ask for pool 2, so a callback found afterwards could only
    // come from the next ask.
    BonanzaHelper::Pending().OnRewardGet = nullptr;
    L().AskForCash();
    EXPECT_FALSE(BonanzaHelper::Pending().OnRewardGet);
    PropCtrl::ClearRewardErrorAmount(3);
    // One second after the empty search is enough here, where an ask that found a pool would need
    // 20.
    TestTime::steady += 1s;
    L().AskForCash();
    EXPECT_EQ(L().cashRewardID, 3) << "an ask that found nothing does not start the 20 seconds";
}

TEST_F(Ledger, ACoinAskStartsItsTwentySecondsEvenWhenItFindsNoPool)
{
    L().AddCoin(999'999);
    L().CheckCoin();
    EXPECT_EQ(L().coinRewardID, 0) << "999,999 coins do not ask";
    // Reaches 1,000,000, the balance at which CheckCoin asks. AddCoin itself does not ask: the
    // pools are still open here, yet the id is 0 further down.
    L().AddCoin(1);
    for (int id = 10; id <= 18; ++id)
        for (int i = 0; i < 5; ++i)
            PropCtrl::AddErrorRewardID(id);
    for (int i = 0; i < 5; ++i)
        PropCtrl::AddErrorRewardID(60);
    L().CheckCoin();
    EXPECT_EQ(L().coinRewardID, 0);
    PropCtrl::ClearRewardErrorAmount(10);
    TestTime::steady += 19s;
    L().CheckCoin();
    EXPECT_EQ(L().coinRewardID, 0) << "the 20 seconds run from the ask that found nothing";
    TestTime::steady += 1s;
    L().CheckCoin();
    EXPECT_EQ(L().coinRewardID, 10);
    EXPECT_EQ(BonanzaHelper::Pending().activityName, "ID_10");
}

TEST_F(Ledger, TheLastCoinPositionAsksPoolSixty)
{
    // Only pool 60 can pay: pools 10..18 are blocked; 60 opens on a later day.
    for (int id = 10; id <= 18; ++id)
        for (int i = 0; i < 5; ++i)
            PropCtrl::AddErrorRewardID(id);
    // Pool 60 is not active on day one, so it is put on the active list by hand for the search to
    // reach it.
    PropCtrl::State().s_ActiveRewardPool.push_back(60);
    L().AddCoin(1'000'000);
    L().CheckCoin();
    EXPECT_EQ(L().coinRewardID, 60);
}

TEST_F(Ledger, AnswersAreBookedAgainstThePendingPoolOnce)
{
    L().AskForCash(); // pool 1
    TestTime::steady += 20s;
    PropCtrl::GetRewardID(1);
    for (int i = 0; i < 4; ++i)
        PropCtrl::GetRewardID(1); // pool 1's day is used up: the next ask takes pool 2
    L().AskForCash();
    ASSERT_EQ(L().cashRewardID, 2);
    BonanzaHelper::GetMoneyReward(BonanzaGetResult::Success, 4, 0.2f, 0.0f);
    EXPECT_EQ(PropCtrl::TodayCount(2), 1) << "an answer after a newer ask books the newer pool";
    EXPECT_EQ(PropCtrl::LifeCount(2), 1);
    EXPECT_EQ(Prefs::GetInt("life_reward_pool_count_2"), 1);
    EXPECT_FALSE(BonanzaHelper::Pending().OnRewardGet);
    BonanzaHelper::GetMoneyReward(BonanzaGetResult::Success, 4, 0.2f, 0.0f);
    EXPECT_EQ(PropCtrl::TodayCount(2), 1) << "one answer per ask";

    // Both results count as an error for pool 2. Two errors are below the five that block it, so
    // the second ask can still take it.
    for (const BonanzaGetResult bad : {BonanzaGetResult::Failed, BonanzaGetResult::Retry})
    {
        // Without these 20 seconds the ask would be skipped and the answer would find no callback
        // to book it.
        TestTime::steady += 20s;
        L().AskForCash();
        BonanzaHelper::GetMoneyReward(bad, 4, 0.2f, 0.0f);
    }
    EXPECT_EQ(Prefs::GetInt("error_reward_pool_count_2"), 2);
    EXPECT_FLOAT_EQ(L().GetCash(), 0.0f) << "answers move no money";

    // A callback that asks again keeps the new ask's callback.
    int calls = 0;
    BonanzaHelper::SetCallBack(
        [&](BonanzaGetResult, int, float, float)
        {
            ++calls;
            BonanzaHelper::SetCallBack([&](BonanzaGetResult, int, float, float) { calls += 10; });
        });
    BonanzaHelper::GetMoneyReward(BonanzaGetResult::Success, 0, 0, 0);
    BonanzaHelper::GetMoneyReward(BonanzaGetResult::Success, 0, 0, 0);
    // The first answer adds 1 and sets the second callback, which adds 10. Clearing the slot after
    // the call instead of before it would lose that callback and leave 1.
    EXPECT_EQ(calls, 11);
}

TEST_F(Ledger, GrowingCashNeverAsksBecauseTheSdkMoneyIsTheLocalBalance)
{
    for (int i = 0; i < 25; ++i)
        L().AddCash(1.0f);
    EXPECT_EQ(L().cashRewardID, 0);
    EXPECT_FALSE(BonanzaHelper::Pending().OnRewardGet);
}

TEST_F(Ledger, CashOutStatesMoveOnceAndOnlyWhenTheirDeductionWasMade)
{
    L().AddCash(19.99f);
    L().CheckCashState();
    EXPECT_EQ(Prefs::GetInt(LocalBonanza::PLAYER_IS_CASH_MONEY), 0);
    L().AddCash(0.01f);
    ASSERT_FLOAT_EQ(L().GetCash(), 20.0f);
    L().CheckCashState();
    EXPECT_EQ(Prefs::GetInt(LocalBonanza::PLAYER_IS_CASH_MONEY), 1) << "exactly 20.00 counts";
    L().AddCash(5.0f);
    // At 25 dollars the state stays 1: for cash this check only moves 0 to 1, and the deduction
    // comes with the SDK callbacks below.
    L().CheckCashState();
    EXPECT_EQ(Prefs::GetInt(LocalBonanza::PLAYER_IS_CASH_MONEY), 1);

    L().AddCash(-10.0f); // 15 dollars
    TestTime::online = false;
    // The state must not move without its deduction; otherwise the refused one could not be made
    // later.
    L().OnUpdateUserInfoCallBack(true);
    EXPECT_EQ(Prefs::GetInt(LocalBonanza::PLAYER_IS_CASH_MONEY), 1) << "offline: nothing is booked";
    EXPECT_FLOAT_EQ(L().GetCash(), 15.0f);
    TestTime::online = true;
    L().OnAskCallBack(true, nullptr);
    EXPECT_EQ(Prefs::GetInt(LocalBonanza::PLAYER_IS_CASH_MONEY), 2);
    EXPECT_FLOAT_EQ(L().GetCash(), 0.0f);
    L().AddCash(30.0f);
    L().CheckCashState();
    // This is the test's own spending, 30 to 15; a second deduction by the check would show as
    // less than 15.
    L().AddCash(-15.0f);
    L().CheckCashState();
    EXPECT_EQ(Prefs::GetInt(LocalBonanza::PLAYER_IS_CASH_MONEY), 2);
    EXPECT_FLOAT_EQ(L().GetCash(), 15.0f) << "the deduction happens once per install";

    L().AddCoin(10'000'000);
    // State 1 is set by hand. For coins the check itself deducts: 10,000,000 falls by 9,000,000
    // and the state becomes 2, so the next check takes nothing.
    Prefs::SetInt(LocalBonanza::PLAYER_IS_CASH_COIN, 1);
    L().CheckCashState();
    EXPECT_EQ(Prefs::GetInt(LocalBonanza::PLAYER_IS_CASH_COIN), 2);
    EXPECT_EQ(L().GetCoin(), 1'000'000);
    L().CheckCashState();
    EXPECT_EQ(L().GetCoin(), 1'000'000);
}

TEST_F(Ledger, BalancesAndAnUnreadableCashTextSurviveARestart)
{
    L().AddCash(2.25f);
    L().AddCoin(40);
    // The old world is destroyed first; assigning straight from Launch would build the second
    // while the first is still alive.
    world.reset();
    world = Launch(dir.Path());
    EXPECT_FLOAT_EQ(L().GetCash(), 2.25f);
    EXPECT_EQ(L().GetCoin(), 40);
    Prefs::SetString(LocalBonanza::LocalCash, "2,25");
    // Text that does not parse reads as zero, and reading does not overwrite it.
    EXPECT_FLOAT_EQ(L().GetCash(), 0.0f);
    EXPECT_EQ(Prefs::GetString(LocalBonanza::LocalCash), "2,25") << "kept until the next write";
}

TEST_F(Ledger, TheWarningShowsWhenTheFirstFivePoolsHaveNothingLeftToday)
{
    EXPECT_FALSE(BonanzaHelper::IsShowWarning());
    // Uses up each pool's own allowance for the day, whatever its size, one booking at a time.
    for (int id = 1; id <= 5; ++id)
        while (game::DataMgr::RewardPools()[static_cast<std::size_t>(id - 1)].GetTodayUseAmount() > 0)
            PropCtrl::GetRewardID(id);
    EXPECT_TRUE(BonanzaHelper::IsShowWarning());
    EXPECT_FALSE(BonanzaHelper::IsRewardIDCanUse(1));
    EXPECT_FALSE(BonanzaHelper::IsRewardIDCanUse(60)) << "not active on day one";
    std::vector<int> list{4, 5, 6};
    // The pick is random, so only what holds for any pick is checked: the value is removed from
    // the caller's list, leaving two of three.
    const int taken = BonanzaHelper::GetRandomInList(list);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(std::count(list.begin(), list.end(), taken), 0);
}

} // namespace
} // namespace economy_test
