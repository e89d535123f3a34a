/** @file
 * Daily state and reward pools on the real scene: the 22-hour day across launches on the
 * network time (a loopback time service) and, without it, on the last check counted on with
 * monotonic time, whatever the device clock says; pool activation, the failure counter's blocking, the ad
 * counter's reports, and stored text that does not read.
 */
#include "economy/day_clock.h"
#include "economy/money_text.h"
#include "economy/prop_ctrl.h"
#include "economy/reward_pool.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "game/data_mgr.h"
#include "game/logic_ctrl.h"
#include "tests/economy/economy_world.h"
#include "tests/game/game_test_env.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace economy_test
{
namespace
{
using engine::Prefs;
using game::PropCtrl;
using namespace std::chrono_literals;

// Runs several launches on one folder, so stored preferences carry over from launch to launch as
// on a player's device. Tests that need a fresh install for each case use a folder of their own
// instead.
class DailyState : public ::testing::Test
{
protected:
    // The test clock is static and outlives a fixture. Resetting it before and after each test
    // keeps a stopped network or a shifted device clock out of the next one.
    void SetUp() override { TestTime::Reset(); }
    void TearDown() override { TestTime::Reset(); }

    // Closes the game first, then lets time pass, then launches, so the time passes while nothing
    // runs. The callback "before" goes to Launch() and can store preferences that the new launch
    // is to find.
    void Relaunch(std::chrono::minutes later, std::function<void()> before = {})
    {
        world.reset();
        TestTime::Pass(later);
        world = Launch(dir.Path(), std::move(before));
    }

    testing_support::TempDir dir;
    std::unique_ptr<game_test::TestWorld> world;
};

// Works out the expected pools straight from the sheet: a pool is active once the login days reach
// its m_ActiveDay. Needs a loaded table, so call it after a launch. The ids come in sheet order.
std::vector<int> ActivePoolsUpTo(int loginDays)
{
    std::vector<int> ids;
    for (const auto& pool : game::DataMgr::RewardPools())
        if (pool.m_ActiveDay <= loginDays)
            ids.push_back(pool.m_ID);
    return ids;
}

TEST_F(DailyState, FreshInstallStartsDayOneWithItsPools)
{
    world = Launch(dir.Path());
    EXPECT_EQ(Prefs::GetInt("game_version"), 2);
    EXPECT_TRUE(PropCtrl::IsSuperVersion2());
    EXPECT_EQ(Prefs::GetInt("login_days"), 1);
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 1);
    // The exact comparisons below hold because the test clock stands still between the launch and
    // the checks. On a real clock the stored ticks would already lie behind.
    const std::int64_t now = TestTime::NetworkTicks();
    EXPECT_EQ(PropCtrl::NowTicks(), now);
    EXPECT_EQ(Prefs::GetInt("first_dayofyear"), engine::Clock::ToCivil(now).dayOfYear);
    EXPECT_EQ(Prefs::GetString("last_reward_Time"), std::to_string(now));
    EXPECT_EQ(Prefs::GetString("last_loginTime"), std::to_string(now));
    EXPECT_EQ(PropCtrl::State().s_ActiveRewardPool, ActivePoolsUpTo(1));
    EXPECT_FALSE(PropCtrl::State().s_ActiveRewardPool.empty());
    EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 22 * 3600);
}

// Login days stored without a game version mark the install as older, so it gets version 1, while
// an install with neither gets version 2. The login days go from 3 to 4 in the same launch.
TEST_F(DailyState, PlayerFromAnOlderVersionIsNotVersionTwo)
{
    world = Launch(dir.Path(), [] { Prefs::SetInt("login_days", 3); });
    EXPECT_EQ(Prefs::GetInt("game_version"), 1);
    EXPECT_FALSE(PropCtrl::IsSuperVersion2());
    EXPECT_EQ(Prefs::GetInt("login_days"), 4); // no stored day start: the first check opens a day
}

TEST_F(DailyState, ANewDayBeginsAfterTwentyTwoHoursAtTheNextLaunch)
{
    struct Case
    {
        std::chrono::minutes later;
        bool newDay;
    };
    // The limit is inclusive: 21 h 59 min falls a minute short, and 22 h exactly opens the day.
    for (const Case c : {Case{21h + 59min, false}, Case{22h, true}, Case{30h, true}})
    {
        SCOPED_TRACE(c.later.count());
        testing_support::TempDir own;
        TestTime::Reset();
        world = Launch(own.Path());
        // Leaves a trace in each daily counter, so that the second launch shows which ones a new
        // day clears and which it keeps.
        PropCtrl::OnShowRatingPanel();
        PropCtrl::GetRewardID(1);
        Prefs::SetInt("today_win_count", 3);
        game::LogicCtrl::Instance().SetPlayedCount(4);
        world.reset();

        TestTime::Pass(c.later);
        world = Launch(own.Path());
        EXPECT_EQ(Prefs::GetInt("login_days"), c.newDay ? 2 : 1);
        EXPECT_EQ(Prefs::GetInt("rating_show_count"), c.newDay ? 0 : 1);
        EXPECT_EQ(PropCtrl::State().s_RatingShowCount, c.newDay ? 0 : 1);
        EXPECT_EQ(PropCtrl::TodayCount(1), c.newDay ? 0 : 1);
        EXPECT_EQ(Prefs::GetInt("today_reward_pool_count_1"), c.newDay ? 0 : 1);
        // The lifetime count is kept on a new day as well; only today's count goes back to 0.
        EXPECT_EQ(PropCtrl::LifeCount(1), 1);
        EXPECT_EQ(Prefs::GetInt("today_win_count"), c.newDay ? 0 : 3);
        EXPECT_EQ(game::LogicCtrl::Instance().PlayedCount(), c.newDay ? 0 : 4);
        // Day two follows day one directly when the calendar moved by at most a day.
        const int today = engine::Clock::ToCivil(TestTime::NetworkTicks()).dayOfYear;
        // Elapsed hours and calendar days can differ. From 10:00 on day 100, 30 hours lead to
        // 16:00 on day 101, a difference of 1. From 20:00 they lead to 02:00 on day 102, a
        // difference of 2, and s_SecondDay stays false.
        EXPECT_EQ(PropCtrl::State().s_SecondDay, c.newDay && today - Prefs::GetInt("first_dayofyear") <= 1);
        world.reset();
    }
}

TEST_F(DailyState, ADayThatBeginsWhileTheGameRunsWaitsForTheNextLaunch)
{
    world = Launch(dir.Path());
    // Only the monotonic clock moves. 23 hours exceed the 22-hour day, yet the time left stops at
    // 0 and does not turn negative, and the day count waits, since the new day is opened at a
    // launch and not while frames run.
    TestTime::steady += 23h; // the app stays open through the night
    world->StepFrames(10);
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 1);
    EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 0);
    world.reset();
    world =
        Launch(dir.Path()); // the monotonic clock does not survive a restart; the network time did not move
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 1) << "a restart asks the network time again, which stood still";
    Relaunch(22h);
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 2);
}

TEST_F(DailyState, MovingTheDeviceClockOpensNoDayOnlineOrOffline)
{
    world = Launch(dir.Path());
    ASSERT_TRUE(game::DayClock::IsNetworkTime());
    struct Step
    {
        const char* what;
        std::chrono::minutes device;
        bool networkUp;
    };
    // The device steps add up: the clock stands 22 h ahead, then 52 h ahead, then 20 h behind and
    // at last 44 h behind. Network and monotonic time do not move, so each launch must store the
    // same last check and show the full 22 hours.
    for (const Step& step :
         {Step{"device 22 h ahead", 22h, true}, Step{"device another 30 h ahead, offline", 30h, false},
          Step{"device 3 days back", -72h, true}, Step{"device back again, offline", -24h, false}})
    {
        SCOPED_TRACE(step.what);
        world.reset();
        TestTime::wall += step.device;
        TestTime::networkUp = step.networkUp;
        world = Launch(dir.Path());
        EXPECT_EQ(game::DayClock::IsNetworkTime(), step.networkUp);
        EXPECT_EQ(PropCtrl::State().s_LoginDays, 1);
        EXPECT_EQ(Prefs::GetString("last_loginTime"), std::to_string(TestTime::NetworkTicks()));
        EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 22 * 3600);
    }
    // Offline the day counts on from the last check with monotonic time only.
    TestTime::steady += 22h;
    EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 0);
    TestTime::networkUp = true;
    // Only now does day two open. The 22 hours counted offline just before brought the time left
    // to 0, but no launch followed them.
    Relaunch(22h);
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 2);
}

TEST_F(DailyState, ADayStartedOnAClockSetFarAheadStartsAgainOnTheNetworkTime)
{
    // An install whose device clock once ran a year ahead stored its day start and last check there.
    const std::int64_t yearAhead = TestTime::NetworkTicks() + 365LL * 86400 * engine::Clock::TICKS_PER_SECOND;
    world = Launch(dir.Path(),
                   [&]
                   {
                       Prefs::SetInt("login_days", 3);
                       Prefs::SetInt("game_version", 2);
                       Prefs::SetString("last_reward_Time", std::to_string(yearAhead));
                       Prefs::SetString("last_loginTime", std::to_string(yearAhead));
                   });
    // A day start that lies in the future is moved to the present without counting a day. Left
    // where it was, it would hold the next day back for a year and 22 hours.
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 3);
    EXPECT_EQ(Prefs::GetString("last_reward_Time"), std::to_string(TestTime::NetworkTicks()));
    EXPECT_EQ(Prefs::GetString("last_loginTime"), std::to_string(TestTime::NetworkTicks()));
    EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 22 * 3600);
    Relaunch(22h);
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 4) << "22 hours of network time later the next day begins";
}

TEST_F(DailyState, TheClockOffsetPlacesALaunchHoursLaterForTestsOfDayChanges)
{
    world = Launch(dir.Path());
    // The second pass goes on from the first on the same folder: day 1 becomes 2 online, then 2
    // becomes 3 offline. That is why the day count is read anew in each pass.
    for (const bool networkUp : {true, false})
    {
        SCOPED_TRACE(networkUp ? "online" : "offline");
        const int before = PropCtrl::State().s_LoginDays;
        world.reset();
        TestTime::networkUp = networkUp;
        TestTime::offsetHours = 22.0;
        world = Launch(dir.Path());
        EXPECT_EQ(PropCtrl::State().s_LoginDays, before + 1);
        world.reset();
        // Taking the offset away makes the time read 22 hours earlier than at the last launch.
        // This step back must neither open a day nor undo the one just opened.
        TestTime::offsetHours = 0.0;
        world = Launch(dir.Path());
        EXPECT_EQ(PropCtrl::State().s_LoginDays, before + 1) << "without the offset no day";
    }
}

TEST_F(DailyState, SettingTheClockBackOpensNoDayAndStoredTimesNeverGoBack)
{
    world = Launch(dir.Path());
    Relaunch(30h); // forward: day two
    ASSERT_EQ(PropCtrl::State().s_LoginDays, 2);
    // A copy of the stored text, to compare with what the launch on the set-back clock writes.
    const std::string lastLogin = Prefs::GetString("last_loginTime");

    // The device clock set back to the first day, with no network to ask.
    world.reset();
    TestTime::wall -= 30h;
    TestTime::networkUp = false;
    world = Launch(dir.Path());
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 2);
    EXPECT_EQ(Prefs::GetString("last_loginTime"), lastLogin) << "now reads as the last check, not before it";
    EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 22 * 3600);

    TestTime::networkUp = true;
    Relaunch(21h); // 21 hours after day two began
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 2);
    // 21 hours and 1 hour make the 22 since day two began. The launches in between, offline and
    // online, therefore left the day start where it was; had one of them moved it, day three would
    // not open here.
    Relaunch(1h);
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 3);
}

TEST_F(DailyState, PoolsActivateAsLoginDaysGrowAndStayActive)
{
    world = Launch(dir.Path());
    for (int day = 2; day <= 5; ++day)
    {
        Relaunch(22h);
        ASSERT_EQ(PropCtrl::State().s_LoginDays, day);
        EXPECT_EQ(PropCtrl::State().s_ActiveRewardPool.size(), ActivePoolsUpTo(day).size());
        // The state keeps the order in which pools were activated, which need not be the order of
        // ids. A sorted copy is compared, and the size check before it rules out an id held twice.
        auto sorted = PropCtrl::State().s_ActiveRewardPool;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, ActivePoolsUpTo(day));
    }
    // Each id once, each followed by ";".
    const std::string text = Prefs::GetString("s_ActiveRewardPool");
    // Reading the stored text back must give the same ids in the same order as the state in
    // memory, since the next launch starts from that text.
    EXPECT_EQ(PropCtrl::GetList("s_ActiveRewardPool"), PropCtrl::State().s_ActiveRewardPool);
    EXPECT_EQ(text.back(), ';');
}

// One number holds two counts: blocked days times 10000 plus today's failures. On day one it runs
// from 1 to 4, and the fifth failure also adds 10000, which gives 10005. The next day clears the
// failures and leaves 10000. Days two and three reach 20005 and 30005, and the 30000 left after
// the third keeps the pool blocked.
TEST_F(DailyState, FiveFailuresBlockAPoolForTheDayAndThreeSuchDaysForGood)
{
    world = Launch(dir.Path());
    const std::string key = "error_reward_pool_count_3";
    for (int day = 1; day <= 3; ++day)
    {
        SCOPED_TRACE(day);
        for (int failure = 1; failure <= 4; ++failure)
        {
            PropCtrl::AddErrorRewardID(3);
            EXPECT_FALSE(PropCtrl::IsRewardInErrorState(3));
        }
        PropCtrl::AddErrorRewardID(3);
        EXPECT_EQ(Prefs::GetInt(key), day * 10000 + 5);
        EXPECT_TRUE(PropCtrl::IsRewardInErrorState(3));
        // Failures are counted for each pool apart, so pool 4 stays open while pool 3 is blocked.
        EXPECT_FALSE(PropCtrl::IsRewardInErrorState(4));

        Relaunch(22h);
        EXPECT_EQ(Prefs::GetInt(key), day * 10000);
        EXPECT_EQ(PropCtrl::IsRewardInErrorState(3), day == 3) << "blocked for good after the third day";
    }
    // The sixth failure of a day is no new blocked day.
    for (int failure = 1; failure <= 6; ++failure)
        PropCtrl::AddErrorRewardID(5);
    // The 10000 is added at the fifth failure only: six failures give 10006 and not 20006.
    EXPECT_EQ(Prefs::GetInt("error_reward_pool_count_5"), 10006);
}

TEST_F(DailyState, TodaysQuotaOfAPool)
{
    world = Launch(dir.Path());
    const auto& pools = game::DataMgr::RewardPools();
    const game::CRewardPool& active = pools[0];
    ASSERT_TRUE(active.IsActivePool());
    // Nothing has been drawn yet on this install, so the smaller of the two limits is the whole
    // quota.
    EXPECT_EQ(active.GetTodayUseAmount(), std::min(active.m_DayLimit, active.m_LifeLimit));
    for (int i = 0; i < active.m_DayLimit; ++i)
        PropCtrl::GetRewardID(active.m_ID);
    EXPECT_EQ(active.GetTodayUseAmount(), 0);
    EXPECT_FALSE(active.IsCanUse());
    // GetRewardID() does not refuse a draw beyond the limit, it counts it all the same. Callers
    // have to ask IsCanUse() first.
    PropCtrl::GetRewardID(active.m_ID);
    EXPECT_EQ(active.GetTodayUseAmount(), -1) << "an exceeded limit reads below 0";

    const auto inactive =
        std::find_if(pools.begin(), pools.end(), [](const auto& p) { return !p.IsActivePool(); });
    ASSERT_NE(inactive, pools.end());
    // The two questions differ for an inactive pool: IsCanUse() looks at the limits and says yes,
    // while the amount for today is 0. Whoever needs an active pool has to ask IsActivePool() as
    // well.
    EXPECT_TRUE(inactive->IsCanUse());
    EXPECT_EQ(inactive->GetTodayUseAmount(), 0) << "an inactive pool has no quota whatever its limits";

    // The sheet has ids 1 to 110, so 0 and 111 are the nearest ids outside it. All three calls
    // throw instead of touching a counter of a pool that does not exist.
    for (int id : {0, -1, 111})
    {
        EXPECT_THROW(PropCtrl::GetRewardID(id), std::out_of_range) << id;
        EXPECT_THROW(PropCtrl::AddErrorRewardID(id), std::out_of_range) << id;
        EXPECT_THROW((void)PropCtrl::IsRewardInErrorState(id), std::out_of_range) << id;
    }

    // A pool whose lifetime count has reached its life limit pays no more, whatever is left today.
    const auto lifelong = std::find_if(pools.begin(), pools.end(),
                                       [](const auto& p) {
                                           return p.IsActivePool() && p.m_LifeLimit > 0 && p.m_DayLimit > 0 &&
                                                  PropCtrl::TodayCount(p.m_ID) == 0;
                                       });
    ASSERT_NE(lifelong, pools.end());
    const int spentId = lifelong->m_ID, lifeLimit = lifelong->m_LifeLimit;
    world.reset(); // the pools above belong to that launch
    world = Launch(dir.Path(),
                   [&] { Prefs::SetInt("life_reward_pool_count_" + std::to_string(spentId), lifeLimit); });
    // Ids start at 1 and follow the sheet's order, so the pool with id n sits at index n - 1.
    const game::CRewardPool& spent = game::DataMgr::RewardPools()[static_cast<std::size_t>(spentId - 1)];
    EXPECT_EQ(PropCtrl::TodayCount(spent.m_ID), 0);
    EXPECT_FALSE(spent.IsCanUse());
    EXPECT_EQ(spent.GetTodayUseAmount(), 0);
}

TEST_F(DailyState, TheFortyFifthAdReportsAlwaysTheFifteenthOnlyOnDayOne)
{
    struct Case
    {
        int loginDays;
        int ads;
        std::vector<std::string> reported;
    };
    // 14 and 15 ads stand on both sides of the first report. The 46th ad shows that passing 45
    // reports once and not again, and on day two 15 ads report nothing.
    for (const Case& c : {Case{1, 15, {"knife_ad_15"}}, Case{1, 14, {}}, Case{2, 15, {}},
                          Case{2, 45, {"knife_ad_45"}}, Case{1, 46, {"knife_ad_15", "knife_ad_45"}}})
    {
        SCOPED_TRACE(std::to_string(c.loginDays) + " days, " + std::to_string(c.ads) + " ads");
        testing_support::TempDir own;
        TestTime::Reset();
        world = Launch(own.Path(),
                       [&]
                       {
                           // An install with no stored day start opens a day at launch, so one day
                           // less is stored: 1 becomes 2.
                           if (c.loginDays > 1)
                               Prefs::SetInt("login_days", c.loginDays - 1);
                       });
        ASSERT_EQ(PropCtrl::State().s_LoginDays, c.loginDays);
        for (int i = 0; i < c.ads; ++i)
            PropCtrl::AddPlayAdCounts();
        EXPECT_EQ(Prefs::GetInt("ad_play_counts"), c.ads);
        FlushQueue(*world);
        std::vector<std::string> knife;
        // Other reports share the queue, so only names that begin with "knife_ad_" are kept, in
        // the order they were queued.
        for (const auto& op : QueuedOps(own.Path()))
            if (op.rfind("knife_ad_", 0) == 0)
                knife.push_back(op);
        EXPECT_EQ(knife, c.reported);
        world.reset();
    }
}

TEST_F(DailyState, StoredTextThatDoesNotReadTakesItsDefault)
{
    world = Launch(dir.Path(),
                   []
                   {
                       Prefs::SetInt("login_days", 4);
                       Prefs::SetInt("game_version", 1);
                       Prefs::SetString("last_reward_Time", "yesterday");
                       Prefs::SetString("last_loginTime", "12x");
                       // The letter, the empty entry and the number too large for an int are
                       // skipped one by one, and the list goes on after them. Ids 1 and 3 keep the
                       // first two places, and the pools of day five that are still missing follow
                       // without doubling either.
                       Prefs::SetString("s_ActiveRewardPool", "1;x;;3;99999999999;");
                   });
    EXPECT_EQ(PropCtrl::State().s_LoginDays, 5) << "an unreadable day start reads as never: a new day";
    EXPECT_EQ(PropCtrl::State().s_ActiveRewardPool[0], 1);
    EXPECT_EQ(PropCtrl::State().s_ActiveRewardPool[1], 3);
    EXPECT_EQ(PropCtrl::State().s_ActiveRewardPool.size(), ActivePoolsUpTo(5).size());
    EXPECT_EQ(Prefs::GetString("last_loginTime"), std::to_string(TestTime::NetworkTicks()));
}

// Reads the real sheet with no scene. Ids 1 to 9 must be cash, ids 10 to 18 and 60 coins; the kind
// of the others is left open. Moving a row in the sheet breaks this test, because ids and
// positions must agree.
TEST(RewardPoolSheet, TheShippedSheetHoldsCashAndCoinPoolsWhereTheLedgerLooks)
{
    game_test::GameTestEnv env(false);
    engine::Resources::AddDefaultRoots();
    game::DataMgr::Init();
    const auto& pools = game::DataMgr::RewardPools();
    ASSERT_EQ(pools.size(), 110u);
    for (std::size_t i = 0; i < pools.size(); ++i)
    {
        const auto& p = pools[i];
        EXPECT_EQ(p.m_ID, static_cast<int>(i) + 1);
        const bool cash = p.m_ID <= 9, coins = (p.m_ID >= 10 && p.m_ID <= 18) || p.m_ID == 60;
        if (cash || coins)
        {
            EXPECT_EQ(p.IsMoney(), cash) << p.m_ID;
        }
        EXPECT_GT(p.m_Value, 0.0f);
        EXPECT_GE(p.m_LifeLimit, p.m_DayLimit);
        EXPECT_GE(p.m_ActiveDay, 1);
    }
    // A cash value reads with a dollar sign and two decimals; a coin value, here of id 10 at index
    // 9, is a bare number.
    EXPECT_EQ(pools[0].GetLocalValue(), "$" + game::MoneyText::Fixed2(pools[0].m_Value));
    EXPECT_EQ(pools[9].GetLocalValue(), "100");
}

TEST(RewardPoolSheet, ABrokenSheetIsRefusedAndTheOldTableKept)
{
    game_test::GameTestEnv env;
    // Numbers may come as text or as plain numbers: "day_limit" is text here and "life_limit" is
    // not, and the row loads.
    const std::string row = R"({"id": "1", "pool_id": 1, "day_limit": "2", "life_limit": 9, "reward_type": 1,
                                "value": "0.5", "active_day": 1})";
    env.WriteResource("JsonFile/Tycora_Bonanza.json", "[" + row + "]");
    game::DataMgr::Init();
    ASSERT_EQ(game::DataMgr::RewardPools().size(), 1u);
    EXPECT_FLOAT_EQ(game::DataMgr::RewardPools()[0].m_Value, 0.5f);
    EXPECT_EQ(game::DataMgr::RewardPools()[0].m_DayLimit, 2);

    // The four refusals: no array at the top, the same row twice, missing fields, and a value that
    // is no number. After each one the table still holds the single good row, so a failed load
    // leaves the pools in use untouched.
    for (const std::string& bad : std::vector<std::string>{
             "{}", "[" + row + "," + row + "]", R"([{"id": 1}])",
             R"([{"id": 1, "pool_id": 1, "day_limit": 1, "life_limit": 1, "reward_type": 1,
                                        "value": "half", "active_day": 1}])"})
    {
        SCOPED_TRACE(bad);
        env.WriteResource("JsonFile/Tycora_Bonanza.json", bad);
        EXPECT_THROW(game::DataMgr::Init(), std::logic_error);
        EXPECT_EQ(game::DataMgr::RewardPools().size(), 1u);
    }
}

// Rounding starts from the shortest decimal that gives the float back, not from its exact binary
// value. 1.005f is stored slightly below 1.005 and would round down to 1.00, but its shortest text
// "1.005" is a half and goes up to 1.01. A negative amount that rounds to zero loses its sign, as
// -0.001 shows.
TEST(MoneyText, FixedTwoRoundsTheShortestDecimalHalfAwayFromZero)
{
    struct Case
    {
        float value;
        const char* text;
    };
    for (const Case c : {Case{0.5f, "0.50"},
                         {0.005f, "0.01"},
                         {0.004f, "0.00"},
                         {1.005f, "1.01"},
                         {12.5f, "12.50"},
                         {9.995f, "10.00"},
                         {99.999f, "100.00"},
                         {-0.125f, "-0.13"},
                         {-0.001f, "0.00"},
                         {0.0f, "0.00"},
                         {1234567.0f, "1234567.00"},
                         {0.1f, "0.10"}})
        EXPECT_EQ(game::MoneyText::Fixed2(c.value), c.text) << c.value;
    EXPECT_EQ(game::MoneyText::Shortest(0.1f), "0.1");
    EXPECT_EQ(game::MoneyText::Shortest(20.0f), "20");
    EXPECT_FLOAT_EQ(game::MoneyText::ParseFloat("1.5", 0, "t"), 1.5f);
    // A text that does not read as a whole gives the default, not its readable start: "1,5" gives
    // 0 and not 1. "nan" is refused as well, although C++ number parsers accept it.
    EXPECT_FLOAT_EQ(game::MoneyText::ParseFloat("1,5", 0, "t"), 0.0f);
    EXPECT_FLOAT_EQ(game::MoneyText::ParseFloat("nan", 2, "t"), 2.0f);
}

} // namespace
} // namespace economy_test
