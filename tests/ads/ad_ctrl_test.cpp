/** @file
 * Ad pacing on the real scene: the "adctrl" object starts the wrapper once per run, the
 * first-interstitial wait of 180 s on the device clock, interstitial attempts, the continue
 * ads with and without a ready video, the editor switch; and the whole path against the
 * engine's simulated ad network: a rewarded video on screen watched or closed early, and
 * loads that never fill retried every 6 s.
 */
#include "ads/ad_ctrl.h"
#include "ads/ads_helper.h"
#include "ads/ads_manager.h"
#include "engine/core/scene_object.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/render/display.h"
#include "engine/sched/clock.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "game/game_session.h"
#include "screens/net_error_panel.h"
#include "tests/ads/ads_test_world.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace ads_test
{
namespace
{
using engine::AdEventType;
using engine::AdFormat;
using engine::Prefs;
using game::AdCtrl;
using GameSdk::AdsHelper;
using namespace std::chrono_literals;

// The same unit ids serve twice: they address the events a test raises and pick its reports out of
// the queue, so a report under another unit would not be counted.
const std::string INTER = AdsHelper::ADMOB_INTERSTITIAL_ID;
const std::string REWARD = AdsHelper::ADMOB_REWARDVIDEO_ID;

/// Moves the device clock (not the trusted one) for the length of a test.
class DeviceClockShift
{
public:
    // The offset is global to the process, so it goes back to 0 even when an assertion leaves the
    // test early. Tests declare the shift before their world, which makes it outlive the world:
    // the clock does not jump back while the game is still running.
    ~DeviceClockShift() { engine::Clock::SetOffsetSeconds(0); }
    void By(std::int64_t seconds)
    {
        // Shifts add up: `By(100)` twice leaves the device clock 200 s ahead, not 100.
        engine::Clock::SetOffsetSeconds(engine::Clock::OffsetSeconds() + seconds);
    }
};

// Looks the instance up on each call instead of keeping it, because a test may close its world and
// launch another. The exception turns a missing object into a failed test rather than a null
// dereference.
AdCtrl& Ctrl()
{
    AdCtrl* ctrl = AdCtrl::InstanceIfAny();
    if (!ctrl)
        throw std::logic_error("the ad pacing object has not started");
    return *ctrl;
}

// `s.Ads()` is not called before the first checks, so the one "Initialize" comes from the scene's
// own object and not from the helper.
TEST(AdCtrl, TheAdObjectStartsTheWrapperOnceAndSurvivesReloads)
{
    ScriptedAds s;
    EXPECT_EQ(s.net->Count("Initialize"), 1);
    EXPECT_EQ(s.net->sdkKey, AdsHelper::AD_APPLOVIN_SDK_KEY);
    engine::SceneObject* obj = engine::SceneObject::FindByPath("/adctrl");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(&Ctrl().GetObject(), obj);
    EXPECT_FALSE(Ctrl().bEditor) << "the shipped scene runs with ads";

    // Two ways to get a second start: another component in the running scene, and a reload that
    // brings the scene's objects in again. Neither may initialise the network again or take over
    // as the instance.
    engine::SceneObject::Create("second").AddComponent<AdCtrl>();
    s.world->ReloadScene();
    s.world->StepFrames(2);
    EXPECT_EQ(s.net->Count("Initialize"), 1) << "a second start in the same run does nothing";
    EXPECT_EQ(&Ctrl().GetObject(), obj);
    EXPECT_NE(engine::SceneObject::FindByPath("/adctrl"), nullptr);
    s.InitAndLoad();
    // A repeated set-up would also show here, since each `InitRAD` leads to a load of its own once
    // the SDK is ready.
    EXPECT_EQ(s.net->Count("LoadRewarded"), 1);
}

// The world is built directly and no frame is stepped by the test, so the component is fetched by
// its path; `Ctrl()` would depend on the instance that only a started object provides.
TEST(AdCtrl, BeforeItsStartNothingIsReady)
{
    economy_test::TestTime::Reset();
    testing_support::TempDir dir;
    game_test::WorldOptions options;
    options.beforeLoad = [&] { economy_test::TestTime::Install(dir.Path()); };
    game_test::TestWorld world(dir.Path(), options);
    auto* early = engine::SceneObject::FindByPath("/adctrl")->GetComponent<AdCtrl>();
    ASSERT_NE(early, nullptr);
    // The panel's count is static and may hold notices from earlier tests.
    game::NetErrorPanel::Reset();
    int calls = 0;
    EXPECT_FALSE(early->IsLoadedContinueAd());
    early->ShowContinueAds([&] { ++calls; }, [&] { ++calls; });
    early->ShowDynamicAd([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    // Two requests, one notice: not every kind of ad request tells the player that no ad is there.
    // Neither runs a callback, so a caller must not wait for an answer.
    EXPECT_EQ(game::NetErrorPanel::ShownCount(), 1);
}

// Follows the wait through the stored flag "first_watch_ad": at 100 s the check fails and leaves
// it 0, at 200 s it passes the 180 s and the check itself writes 1.
TEST(AdCtrl, ANewPlayerSeesNoInterstitialInTheFirstThreeMinutes)
{
    DeviceClockShift clock;
    ScriptedAds s;
    s.InitAndLoad();
    clock.By(100);
    EXPECT_FALSE(Ctrl().IsCanShowInsertAd()) << "100 s after the start";
    EXPECT_EQ(Prefs::GetInt("first_watch_ad"), 0);
    clock.By(100);
    EXPECT_TRUE(Ctrl().IsCanShowInsertAd()) << "200 s after the start";
    EXPECT_EQ(Prefs::GetInt("first_watch_ad"), 1);

    // From then on only the screens' own spacing limits interstitials, also in later runs.
    EXPECT_TRUE(Ctrl().TryShowInsertAd());
    EXPECT_EQ(s.net->Count("ShowInterstitial"), 1);
    EXPECT_TRUE(Ctrl().IsCanShowInsertAd());
    const auto dir = s.world->DataDir();
    // The old world must be gone before the next one opens the same data directory. `s.net`
    // belonged to the old run, so the launch callback points it at the new network before the
    // scene loads.
    s.world.reset();
    s.world = economy_test::Launch(dir,
                                   [&]
                                   {
                                       auto owned = std::make_unique<ScriptedAdNetwork>();
                                       s.net = owned.get();
                                       engine::Platform::SetAds(std::move(owned));
                                   });
    EXPECT_TRUE(Ctrl().IsCanShowInsertAd()) << "a new run";
}

// Only 30 s pass here, well inside the 180 s wait. `TryShowInsertAd` still returns true and sets
// "first_watch_ad", which is why `IsCanShowInsertAd` then passes at 30 s.
TEST(AdCtrl, AnInterstitialAttemptCountsWhetherOrNotAnAdWasThere)
{
    DeviceClockShift clock;
    ScriptedAds s;
    s.Ads();
    s.net->initialized = true;
    s.world->StepFrames(1); // nothing loaded
    const std::int64_t created = game::GameSession::InstanceIfAny()->adPacing.lastAdsShowTime;
    clock.By(30);
    EXPECT_TRUE(Ctrl().TryShowInsertAd());
    EXPECT_EQ(s.net->Count("ShowInterstitial"), 0);
    EXPECT_EQ(Prefs::GetInt("first_watch_ad"), 1);
    // At least 30 s rather than exactly 30, as the device clock also runs on by itself during the
    // test.
    EXPECT_GE(game::GameSession::InstanceIfAny()->adPacing.lastAdsShowTime, created + 30);
    EXPECT_TRUE(Ctrl().IsCanShowInsertAd());
}

TEST(AdCtrl, ContinueAdsNeedAReadyVideoAndTheEditorSwitchSkipsThem)
{
    ScriptedAds s;
    s.Ads();
    s.net->initialized = true;
    s.world->StepFrames(1);
    game::NetErrorPanel::Reset();
    int finished = 0, failed = 0;
    EXPECT_FALSE(Ctrl().IsLoadedContinueAd());
    Ctrl().ShowContinueAds([&] { ++finished; }, [&] { ++failed; });
    Ctrl().ShowLuckyDrawAds([&] { ++finished; });
    // Half a second at 60 frames a second, longer than the 0.25 s after which a rewarded close is
    // answered, so a delayed callback would show up as well.
    s.world->StepFrames(30);
    EXPECT_EQ(game::NetErrorPanel::ShownCount(), 2);
    EXPECT_EQ(finished + failed, 0);
    EXPECT_EQ(s.net->Count("ShowRewarded") + s.net->Count("ShowInterstitial"), 0);

    Ctrl().bEditor = true;
    Ctrl().ShowContinueAds([&] { ++finished; }, [&] { ++failed; });
    Ctrl().ShowLuckyDrawAds([&] { ++finished; });
    Ctrl().ShowDynamicAd([&] { ++finished; });
    // Three requests but two callbacks: one of the three kinds does not call back under the editor
    // switch.
    EXPECT_EQ(finished, 2) << "at once, with no ad";
    EXPECT_EQ(s.net->Count("ShowRewarded") + s.net->Count("ShowInterstitial"), 0);
    Ctrl().bEditor = false;

    // A video that ends without its reward and no fail callback of the caller's: nothing runs.
    s.net->Raise(AdEventType::Loaded, AdFormat::Rewarded, REWARD);
    s.world->StepFrames(1);
    ASSERT_TRUE(Ctrl().IsLoadedContinueAd());
    Ctrl().ShowContinueAds([&] { ++finished; }, nullptr);
    s.net->Raise(AdEventType::Hidden, AdFormat::Rewarded, REWARD);
    // No reward was raised, so the close counts as failed. `finished` stays at the 2 of the editor
    // part: a missing fail callback is not replaced by the finish callback, unlike with an
    // interstitial.
    s.world->StepFrames(30);
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(GameSdk::AdsManager::Instance().OnAdsFailAction);
}

// --- Against the engine's simulated ad network ---

class SimulatedAds
{
public:
    // The network has to be installed in `beforeLoad`, because the scene's ad object starts the
    // wrapper on whatever network the platform holds by then. `Platform` owns it; `net` only
    // borrows it and is valid while that network is installed.
    explicit SimulatedAds(engine::AdSimulationSettings settings, bool render = false)
    {
        economy_test::TestTime::Reset();
        game_test::WorldOptions options;
        options.render = render;
        const auto path = dir.Path();
        options.beforeLoad = [this, path, settings]
        {
            economy_test::TestTime::Install(path);
            auto owned = std::make_unique<engine::DesktopAdNetwork>(settings);
            net = owned.get();
            engine::Platform::SetAds(std::move(owned));
        };
        world = std::make_unique<game_test::TestWorld>(path, options);
    }
    // The world closes first, while its data directory still exists.
    ~SimulatedAds() { world.reset(); }

    /// Steps frames until `done`, each frame first giving the network's thread a moment.
    bool Until(const std::function<bool()>& done, int maxFrames = 600)
    {
        for (int i = 0; i < maxFrames && !done(); ++i)
        {
            net->WaitForEvents(20ms);
            world->StepFrames(1);
        }
        return done();
    }

    testing_support::TempDir dir;
    engine::DesktopAdNetwork* net = nullptr;
    std::unique_ptr<game_test::TestWorld> world;
};

// Both passes close the ad with the same back key; only the time on screen differs. Rendering is
// on just for the watched pass, which takes the screenshot.
TEST(AdCtrlOnTheSimulatedNetwork, ARewardedVideoWatchedToItsEndFinishesClosedEarlyFails)
{
    for (const bool watched : {true, false})
    {
        SCOPED_TRACE(watched ? "watched" : "closed early");
        SimulatedAds s(QuickNetwork(), watched);
        // The instance is tested first because `Ctrl()` throws as long as the ad object has not
        // started.
        ASSERT_TRUE(s.Until([] { return AdCtrl::InstanceIfAny() && Ctrl().IsLoadedContinueAd(); }));
        int finished = 0, failed = 0;
        Ctrl().ShowContinueAds([&] { ++finished; }, [&] { ++failed; });
        ASSERT_TRUE(s.Until([&] { return s.net->Showing().has_value(); }));
        EXPECT_TRUE(engine::Platform::IsShowingFullScreenAd());
        if (watched)
        {
            // `QuickNetwork` makes the video 2.0 s long, so 2.1 s passes its end. The other pass
            // skips this and closes before the reward is earned.
            s.world->StepSeconds(2.1); // the countdown of real seconds
            // With the variable set and not empty the picture is kept in that directory; otherwise
            // it goes to the test's temporary one.
            const char* shots = std::getenv("KELVARO_SHOT_DIR");
            const auto file =
                (shots && *shots ? std::filesystem::path(shots) : s.dir.Path()) / "rewarded_ad.png";
            ASSERT_TRUE(engine::Display::Instance()->Screenshot(file));
            EXPECT_GT(std::filesystem::file_size(file), 10000u);
        }
        ASSERT_TRUE(engine::Platform::HandleBack()) << "the back key closes the ad";
        ASSERT_TRUE(s.Until([&] { return finished + failed > 0; }));
        EXPECT_EQ(finished, watched ? 1 : 0);
        EXPECT_EQ(failed, watched ? 0 : 1);
        EXPECT_TRUE(s.Until([] { return Ctrl().IsLoadedContinueAd(); })) << "the next video is loaded";
        const auto reports = QueuedAdReports(*s.world);
        EXPECT_EQ(CountReports(reports, "f_ad_d", REWARD), 1);
        EXPECT_EQ(CountReports(reports, "f_ad_q", REWARD), 1);
        // Two loads: the one at set-up and the one that follows the close. The fill reports below
        // are only bounded from below, as the second fill may or may not be in the queue yet.
        EXPECT_EQ(CountReports(reports, "f_ad_r", REWARD), 2);
        EXPECT_GE(CountReports(reports, "f_ad_f", REWARD), 1);
        EXPECT_EQ(Prefs::GetInt("ad_play_counts"), 1);
    }
}

// A fill rate of 0 makes each load fail, so the number of failures tells how many loads were
// answered.
TEST(AdCtrlOnTheSimulatedNetwork, LoadsThatNeverFillAreRetriedEverySixSeconds)
{
    engine::AdSimulationSettings settings = QuickNetwork();
    settings.fillRate = 0.0;
    SimulatedAds s(settings);
    int failures = 0, interFailures = 0;
    s.net->AddListener(
        [&](const engine::AdEvent& e)
        {
            if (e.type == AdEventType::LoadFailed && e.format == AdFormat::Rewarded)
                ++failures;
            if (e.type == AdEventType::LoadFailed && e.format == AdFormat::Interstitial)
                ++interFailures;
        });
    ASSERT_TRUE(s.Until([&] { return failures == 1 && interFailures == 1; }));
    for (int attempt = 2; attempt <= 4; ++attempt)
    {
        SCOPED_TRACE(attempt);
        const double failedAt = engine::Time::RealTime();
        // 5.9 s and one more frame stay just under 6 s. The 50 ms wait lets a load sent too early
        // get its answer, so that it would be counted as a failure below.
        s.world->StepSeconds(5.9);
        s.net->WaitForEvents(50ms);
        s.world->StepFrames(1);
        EXPECT_EQ(failures, attempt - 1) << "no load before 6 s";
        // The frame that reaches 6 s asks again; the network answers on its thread.
        s.world->StepUntil([&] { return engine::Time::RealTime() - failedAt >= 6.0; }, 60);
        ASSERT_TRUE(s.Until([&] { return failures == attempt; }, 60));
    }
    const auto reports = QueuedAdReports(*s.world);
    // The first load and three retries. The fourth failure has only just arrived, so its own retry
    // is not due yet.
    EXPECT_EQ(CountReports(reports, "f_ad_r", REWARD), 4);
    // The interstitial retries on a 6 s of its own, which starts when its failure reaches the
    // game; that may be some frames after the video's.
    const int interLoads = CountReports(reports, "f_ad_r", INTER);
    EXPECT_GE(interFailures, 3);
    EXPECT_GE(interLoads, interFailures) << "each failure had its load";
    EXPECT_LE(interLoads, interFailures + 1) << "one load at most waits for its answer";
    EXPECT_EQ(CountReports(reports, "f_ad_f", REWARD), 0);
    EXPECT_FALSE(Ctrl().IsLoadedContinueAd());
}

} // namespace
} // namespace ads_test
