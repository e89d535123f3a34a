/** @file
 * The start-up of the services that the economy and the ads serve, on the real scene: the
 * entrance report with the cash in tenths, the A/B plan against the development statistics
 * server, the money-user watch turning the cash button on, the day test control, and a whole
 * autoplayed minute whose reports reach the server encrypted.
 */
#include "ads/ads_manager.h"
#include "economy/local_bonanza.h"
#include "economy/money_panel.h"
#include "economy/prop_ctrl.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/store/prefs.h"
#include "game/auto_player.h"
#include "game/game_main.h"
#include "gamesdk/sdk_config.h"
#include "screens/main_menu.h"
#include "tests/economy/economy_world.h"
#include "tests/economy/stats_peer.h"

#include <fstream>
#include <gtest/gtest.h>

namespace economy_test
{
namespace
{
using engine::Prefs;
using game::GameMain;
using namespace std::chrono_literals;

// Attribution that makes the player a money user. Here it is stored while the game already runs,
// to see whether the watch picks it up.
constexpr const char* PAID_INSTALL =
    R"({"af_status":"Non-organic","media_source":"Facebook Ads","is_fb":true})";

TEST(StartUp, TheEntranceReportCountsTheCashInTenthsInSinglePrecision)
{
    struct Case
    {
        float cash;
        int tenths;
    };
    // 0.7 and 2.3 give 6 and 22 in double precision.
    for (const Case c :
         {Case{1.5f, 15}, {0.7f, 7}, {2.3f, 23}, {19.9f, 199}, {0.0f, 0}, {20.0f, 200}, {1e30f, INT32_MAX}})
        EXPECT_EQ(GameMain::CashInTenths(c.cash), c.tenths) << c.cash;

    TestTime::Reset();
    testing_support::TempDir dir;
    // The balance is stored before the load, so the ledger holds 1.5 when the entrance is
    // reported, and the report carries 15.
    auto world = Launch(dir.Path(), [] { Prefs::SetString(game::LocalBonanza::LocalCash, "1.5"); });
    FlushQueue(*world);
    int entrances = 0;
    for (const auto& r : QueuedReports(dir.Path()))
        if (r.value("op", "") == "merge_enter")
        {
            ++entrances;
            EXPECT_EQ(r.value("oj", ""), "15");
        }
    EXPECT_EQ(entrances, 1);
    world->ReloadScene();
    world->StepFrames(2);
    FlushQueue(*world);
    EXPECT_EQ(entrances, 1) << "once per process, not per scene load";
}

TEST(StartUp, TheABPlanIsDecidedOncePerInstall)
{
    // One way to start and its outcome. The callback "stored" prepares the preferences before the
    // load, "requests" is the number of plan requests the server must have seen, and "abPlan" is
    // the stored result: 1 for plan A, 2 for plan B.
    struct Case
    {
        const char* name;
        std::function<void()> stored;
        std::optional<std::string> plan; ///< the server's answer
        bool serverUp;
        std::size_t requests;
        int abPlan;
    };
    const std::string planB =
        R"({"success":true,"status":200,"datas":{"infos":{"cfgs":[{"difficulty_number":"001b"}]}}})";
    // Only a new install asks the server. One with login days gets plan B unasked, and a plan
    // already stored stays, even though the server would answer B. Without a server the new
    // install falls back to plan A.
    const std::vector<Case> cases{
        {"new install, plan B", [] {}, planB, true, 1, 2},
        {"new install, built-in plan A", [] {}, std::nullopt, true, 1, 1},
        {"new install, no server", [] {}, std::nullopt, false, 0, 1},
        {"older install", [] { Prefs::SetInt("login_days", 2); }, planB, true, 0, 2},
        {"decided before", [] { Prefs::SetInt("ABPlan", 1); }, planB, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestTime::Reset();
        StatsPeer peer(false, c.plan);
        // Only the server is stopped. The peer stays, so its store can still be asked below and
        // must show no request.
        if (!c.serverUp)
            peer.server->Stop();
        testing_support::TempDir dir;
        auto world = Launch(dir.Path(), c.stored);
        // The default -1 stands for a plan not yet decided. Up to 600 frames give the server's
        // answer time to arrive.
        const bool decided = StatsPeer::Frames(
            *world, [] { return Prefs::GetInt("ABPlan", -1) >= 0; }, 600);
        EXPECT_TRUE(decided);
        EXPECT_EQ(Prefs::GetInt("ABPlan", -1), c.abPlan);
        EXPECT_EQ(GameMain::IsABPlanB(), c.abPlan == 2);
        EXPECT_EQ(peer.server->Store().AbRequests().size(), c.requests);
        // The world goes first, then the requests still open are ended, both while the peer they
        // talk to exists.
        world.reset();
        engine::WebRequest::ShutdownAll();
    }

    // An SDK that cannot start (its configuration is no object) leaves an older install its
    // plan B all the same: that plan needs no request.
    TestTime::Reset();
    testing_support::TempDir dir;
    const auto badConfig = dir.Path() / "sdk-config.json";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the SDK is pointed at it.
    std::ofstream(badConfig) << "[]";
    GameSdk::SdkConfig::UseConfigFile(badConfig);
    auto world = Launch(dir.Path(), [] { Prefs::SetInt("login_days", 2); });
    EXPECT_EQ(Prefs::GetInt("ABPlan", -1), 2);
    world.reset();
    // The configuration path is static; clearing it keeps the broken file away from later tests.
    GameSdk::SdkConfig::UseConfigFile({});
}

TEST(StartUp, AttributionArrivingDuringTheWatchTurnsTheCashButtonOn)
{
    TestTime::Reset();
    testing_support::TempDir dir;
    auto world = Launch(dir.Path());
    game::MoneyPanel* panel = game::MoneyPanel::InstanceIfAny();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->cashBtn->GetObject().ActiveSelf());
    world->StepSeconds(10.0);
    Prefs::SetString("appsflyer_data", PAID_INSTALL);
    // At 60 frames a second, 40 frames are about 0.67 s, enough for one check of the watch and
    // less than two.
    const auto frames = world->StepUntil([&] { return panel->cashBtn->GetObject().ActiveSelf(); }, 40);
    ASSERT_TRUE(frames.has_value()) << "the watch checks every 0.5 s";
    EXPECT_TRUE(GameMain::IsMoneyModel());
    world.reset();

    // The 101st and last check comes 50 s after the start: data that arrives half a check
    // before it is still seen.
    TestTime::Reset();
    testing_support::TempDir edge;
    world = Launch(edge.Path());
    // 101 checks at 0.5 s, the first at 0 s, put the last at 50 s. 49.75 s lies between the check
    // at 49.5 s and that one, so only the last check can see the data.
    world->StepUntil([] { return game_test::TestWorld::Now() >= 49.75; }, 4000);
    Prefs::SetString("appsflyer_data", PAID_INSTALL);
    world->StepSeconds(1.0);
    EXPECT_TRUE(GameMain::IsMoneyModel()) << "the check at 50 s";
    world.reset();

    // After 101 checks (50 s) the watch has ended: later data waits for the next launch.
    TestTime::Reset();
    testing_support::TempDir late;
    world = Launch(late.Path());
    world->StepSeconds(51.0);
    Prefs::SetString("appsflyer_data", PAID_INSTALL);
    world->StepSeconds(2.0);
    EXPECT_FALSE(GameMain::IsMoneyModel());
    EXPECT_FALSE(game::MoneyPanel::Instance().cashBtn->GetObject().ActiveSelf());
    world.reset();
}

TEST(StartUp, TheDayTestControlStartsANewDayAtOnce)
{
    TestTime::Reset();
    testing_support::TempDir dir;
    auto world = Launch(dir.Path());
    // Gives pool 2 a count for today and for life, so the new day has one to clear and one to
    // keep.
    game::PropCtrl::GetRewardID(2);
    const std::string dayStart = Prefs::GetString("last_reward_Time");
    game::MainMenu::Instance().RefreshDays();
    EXPECT_EQ(game::PropCtrl::State().s_LoginDays, 2);
    EXPECT_EQ(game::PropCtrl::TodayCount(2), 0);
    EXPECT_EQ(game::PropCtrl::LifeCount(2), 1);
    EXPECT_EQ(Prefs::GetString("last_reward_Time"), dayStart)
        << "the 22 hours still run from the day's start";
}

TEST(StartUp, AnAutoplayedMinuteDeliversItsReportsEncrypted)
{
    TestTime::Reset();
    StatsPeer peer(true);
    testing_support::TempDir dir;
    // A fixed seed, no waiting and a full fill rate take chance out of the ads, so the number of
    // ad reports depends on the play alone.
    engine::AdSimulationSettings ads;
    ads.seed = 5;
    ads.initSeconds = 0.0;
    ads.latencyMinSeconds = ads.latencyMaxSeconds = 0.0;
    ads.fillRate = 1.0;
    // Only observes: the platform takes ownership when the network is handed over. It is set
    // before the load, so the game starts with this network.
    engine::DesktopAdNetwork* net = nullptr;
    auto world = Launch(dir.Path(),
                        [&]
                        {
                            auto owned = std::make_unique<engine::DesktopAdNetwork>(ads);
                            net = owned.get();
                            engine::Platform::SetAds(std::move(owned));
                        });
    engine::SceneObject& player = engine::SceneObject::Create("AutoPlayer");
    player.AddComponent<game::AutoPlayer>();
    // Without this the player would go with the first scene it leaves, and the minute would end
    // early.
    engine::KeepAcrossLoads(player);
    for (int second = 0; second < 60; ++second)
    {
        net->WaitForEvents(5ms);
        // The condition is never true, so all 60 frames run each time: 60 rounds make 3600 frames,
        // a minute at 60 frames a second.
        StatsPeer::Frames(
            *world, [] { return false; }, 60);
    }
    // Delivery may lag behind the play, so up to 1200 more frames are allowed, ending as soon as
    // enough reports are stored.
    const bool delivered = StatsPeer::Frames(
        *world, [&] { return peer.Stored(105, "f_ad_f") >= 2 && peer.Stored(103, "merge_move") >= 5; }, 1200);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(peer.Stored(103, "merge_enter"), 1u);
    EXPECT_GE(peer.Stored(19), 1u) << "protocol 19";
    EXPECT_GE(peer.Stored(105, "f_ad_r"), 2u);
    EXPECT_EQ(peer.server->Store().AbRequests().size(), 1u);
    EXPECT_EQ(Prefs::GetInt("ABPlan", -1), 1) << "the built-in plan is plan A";
    // Checks each delivery the server saw, so one refused and later repeated with success still
    // fails the test.
    for (const auto& attempt : peer.server->Attempts())
        EXPECT_EQ(attempt.status, 200) << attempt.path << " " << attempt.error;
    world.reset();
    engine::WebRequest::ShutdownAll();
}

} // namespace
} // namespace economy_test
