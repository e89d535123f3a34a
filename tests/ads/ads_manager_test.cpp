/** @file
 * The ad wrapper on the real scene against a scripted ad network: set-up held until the SDK
 * is initialised, loads and reloads with their reports, the 6-second retry in real time, the
 * shared callback pair of a show, the rewarded video's 0.25-second rule, closes that collapse,
 * events from another thread, and the banner that was asked for before it loaded.
 */
#include "ads/ads_helper.h"
#include "ads/ads_manager.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "tests/ads/ads_test_world.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace ads_test
{
namespace
{
using engine::AdEventType;
using engine::AdFormat;
using GameSdk::AdsHelper;
using Call = ScriptedAdNetwork::Call;

const std::string INTER = AdsHelper::ADMOB_INTERSTITIAL_ID;
const std::string REWARD = AdsHelper::ADMOB_REWARDVIDEO_ID;
const std::string BANNER = AdsHelper::ADMOB_BANNER_ID;

// The scripted SDK stays uninitialised for 30 frames, in which the set-up calls are held back; the
// first frame after it is ready sends them all.
TEST(AdsManager, SetUpWaitsForTheSdkThenLoadsEachKindAndCreatesTheBanner)
{
    ScriptedAds s;
    s.Ads();
    s.world->StepFrames(30);
    EXPECT_EQ(s.net->sdkKey, AdsHelper::AD_APPLOVIN_SDK_KEY);
    EXPECT_EQ(s.net->Count("Initialize"), 1);
    EXPECT_EQ(s.net->Count("LoadRewarded") + s.net->Count("LoadInterstitial") + s.net->Count("CreateBanner"),
              0);

    s.net->initialized = true;
    s.world->StepFrames(1);
    // Comparing the whole list also fixes the order, rewarded, interstitial, banner, which is the
    // order of the `Init` calls, and rules out any extra call.
    EXPECT_EQ(s.net->calls, (std::vector<Call>{{"Initialize", ""},
                                               {"LoadRewarded", REWARD},
                                               {"LoadInterstitial", INTER},
                                               {"CreateBanner", BANNER}}));
    EXPECT_EQ(s.net->bannerPosition, engine::BannerPosition::BottomCenter);
    EXPECT_EQ(s.Ads().RADID, REWARD);
    const auto reports = QueuedAdReports(*s.world);
    EXPECT_EQ(reports, (std::vector<AdReport>{{"f_ad_r", REWARD, "reward"}, {"f_ad_r", INTER, "inter"}}))
        << "creating the banner reports nothing";

    // Later set-up runs at once.
    s.Ads().InitIAD("00000000000000aa");
    // No frame is stepped between the two lines: with the SDK ready, the load goes out inside
    // `InitIAD` itself.
    EXPECT_EQ(s.net->calls.back(), (Call{"LoadInterstitial", "00000000000000aa"}));
}

// Each pass fails the latest load and times the next one, so the count of loads equals `attempt`.
// A retry that happened only once would stop the loop at 3.
TEST(AdsManager, AFailedLoadIsRetriedEverySixSecondsOfRealTime)
{
    ScriptedAds s;
    s.Ads();
    s.net->initialized = true;
    s.world->StepFrames(1);
    ASSERT_EQ(s.net->Count("LoadRewarded"), 1);
    for (int attempt = 2; attempt <= 4; ++attempt)
    {
        SCOPED_TRACE(attempt);
        s.net->Raise(AdEventType::LoadFailed, AdFormat::Rewarded, REWARD, engine::AdError::NO_FILL);
        s.world->StepFrames(1);
        const double failedAt = engine::Time::RealTime();
        const auto retried =
            s.world->StepUntil([&] { return s.net->Count("LoadRewarded") == attempt; }, 1000);
        ASSERT_TRUE(retried);
        // A retry can only happen on a frame, so it may come up to a frame late; one and a half
        // frames, 0.025 s, allow for that.
        EXPECT_NEAR(engine::Time::RealTime() - failedAt, 6.0, 1.5 / 60.0);
    }
    // Game time stopped (a pause, a scale of 0) does not hold the retry back.
    engine::Time::SetTimeScale(0.0f);
    s.net->Raise(AdEventType::LoadFailed, AdFormat::Interstitial, INTER, 204);
    s.world->StepSeconds(6.05);
    // The scale is global, so it is restored before the checks.
    engine::Time::SetTimeScale(1.0f);
    EXPECT_EQ(s.net->Count("LoadInterstitial"), 2);
    const auto reports = QueuedAdReports(*s.world);
    EXPECT_EQ(CountReports(reports, "f_ad_r", REWARD), 4) << "every load, first or retry, reports";
    EXPECT_EQ(CountReports(reports, "f_ad_r", INTER), 2);
}

// The answer to a close waits for a reward that may arrive after it. At 60 frames a second, 12
// frames are 0.2 s and still count, while 18 frames are 0.3 s, by which time the fail callback has
// run and the reward changes nothing.
TEST(AdsManager, ARewardedCloseFinishesOnlyWithItsRewardWithinAQuarterSecond)
{
    struct Case
    {
        const char* name;
        bool rewardBeforeClose;
        int rewardFramesAfterClose; ///< -1: none
        bool displayFails;
        bool finished;
    };
    for (const Case c : {Case{"reward, then close", true, -1, false, true},
                         Case{"close without reward", false, -1, false, false},
                         Case{"reward 0.2 s after the close", false, 12, false, true},
                         Case{"reward 0.3 s after the close", false, 18, false, false},
                         Case{"display failure", false, -1, true, false}})
    {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that the load counts, reports and "ad_play_counts" below
        // start from nothing.
        ScriptedAds s;
        s.InitAndLoad();
        int finished = 0, failed = 0;
        ASSERT_TRUE(s.Ads().IsRADValid(REWARD));
        s.Ads().ShowRAD(
            REWARD, [&] { ++finished; }, [&] { ++failed; });
        EXPECT_EQ(s.net->Count("ShowRewarded"), 1);
        EXPECT_EQ(engine::Prefs::GetInt("ad_play_counts"), 1);
        s.world->StepFrames(5);
        if (c.rewardBeforeClose)
            s.net->Raise(AdEventType::RewardReceived, AdFormat::Rewarded, REWARD);
        s.net->Raise(c.displayFails ? AdEventType::FailedToDisplay : AdEventType::Hidden, AdFormat::Rewarded,
                     REWARD);
        s.world->StepFrames(1);
        // The reload does not wait for the answer: it goes out in the frame that handles the
        // close, while the callbacks are still pending.
        EXPECT_EQ(s.net->Count("LoadRewarded"), 2) << "reloaded at once";
        EXPECT_FALSE(s.Ads().ShowingRAD);
        for (int frame = 1; frame <= 30; ++frame)
        {
            // Raised before the step, so the poll of this same frame delivers it.
            if (frame == c.rewardFramesAfterClose)
                s.net->Raise(AdEventType::RewardReceived, AdFormat::Rewarded, REWARD);
            s.world->StepFrames(1);
            // Frame 13 is about 0.217 s after the close. The check stops short of 0.25 s, at frame
            // 15, so that rounding at the limit cannot fail it; the 30 frames of the loop then
            // leave time for the answer.
            if (frame < 14)
            {
                EXPECT_EQ(finished + failed, 0) << "the answer waits 0.25 s of real time; frame " << frame;
            }
        }
        EXPECT_EQ(finished, c.finished ? 1 : 0);
        EXPECT_EQ(failed, c.finished ? 0 : 1);
        EXPECT_FALSE(s.Ads().OnAdsFinishAction);
        EXPECT_FALSE(s.Ads().OnAdsFailAction) << "the pair is cleared together";
        const auto reports = QueuedAdReports(*s.world);
        // The count is 1 even when the display failed, so this report goes with the request to
        // show. A failed display is no close, hence no "f_ad_q" in that case.
        EXPECT_EQ(CountReports(reports, "f_ad_d", REWARD), 1);
        EXPECT_EQ(CountReports(reports, "f_ad_q", REWARD), c.displayFails ? 0 : 1);
    }
}

// Both events wait in the script's queue and are delivered by one poll. Reloads and close reports
// follow the events, one first load and two reloads making 3, but the callback pair is used up by
// the first answer.
TEST(AdsManager, TwoClosesInOneFrameFinishOnce)
{
    ScriptedAds s;
    s.InitAndLoad();
    int finished = 0, failed = 0;
    s.Ads().ShowIAD(
        INTER, [&] { ++finished; }, [&] { ++failed; });
    s.net->Raise(AdEventType::Hidden, AdFormat::Interstitial, INTER);
    s.net->Raise(AdEventType::Hidden, AdFormat::Interstitial, INTER);
    s.world->StepFrames(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(s.net->Count("LoadInterstitial"), 3) << "each close reloads";
    const auto reports = QueuedAdReports(*s.world);
    EXPECT_EQ(CountReports(reports, "f_ad_q", INTER), 2);
}

// Without a fail callback the finish callback stands in, so a caller that passes only one still
// gets to go on. The answer comes in the frame of the event; the 0.25 s wait belongs to rewarded
// videos.
TEST(AdsManager, AnInterstitialWithoutAFailCallbackFinishesOnADisplayFailure)
{
    ScriptedAds s;
    s.InitAndLoad();
    int finished = 0;
    s.Ads().ShowIAD(
        INTER, [&] { ++finished; }, nullptr);
    s.net->Raise(AdEventType::FailedToDisplay, AdFormat::Interstitial, INTER, -5201);
    s.world->StepFrames(1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(s.Ads().ShowingIAD);
    EXPECT_EQ(s.net->Count("LoadInterstitial"), 2);
}

// The network is initialised but no `Loaded` event was raised, so neither unit is ready. The flags
// and stored callbacks differ between the two kinds, yet neither answers the caller, who has to
// check readiness beforehand.
TEST(AdsManager, AShowWithoutAReadyAdShowsNothingAndCallsNothing)
{
    ScriptedAds s;
    s.Ads();
    s.net->initialized = true;
    s.world->StepFrames(1);
    int calls = 0;
    s.Ads().ShowIAD(
        INTER, [&] { ++calls; }, [&] { ++calls; });
    // This flag records the request, so by itself it does not prove that an ad is on screen.
    EXPECT_TRUE(s.Ads().ShowingIAD);
    EXPECT_FALSE(s.Ads().OnAdsFinishAction) << "an interstitial keeps no callbacks without an ad";
    s.Ads().ShowRAD(
        REWARD, [&] { ++calls; }, [&] { ++calls; });
    EXPECT_TRUE(s.Ads().OnAdsFinishAction) << "a rewarded show keeps its callbacks all the same";
    s.world->StepFrames(60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(s.net->Count("ShowInterstitial") + s.net->Count("ShowRewarded"), 0);
    // Counts shows that reach the network, not requests.
    EXPECT_EQ(engine::Prefs::GetInt("ad_play_counts"), 0);
}

// Splits the work of an event in two: flags change on the thread that raised it, while callbacks
// and reloads are queued until the next frame. Game code in a callback may therefore touch the
// scene.
TEST(AdsManager, EventsFromAnotherThreadReachTheGameOnTheMainThread)
{
    ScriptedAds s;
    s.InitAndLoad();
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    s.Ads().ShowIAD(
        INTER, [&] { ranOn = std::this_thread::get_id(); }, nullptr);
    const int loadsBefore = s.net->Count("LoadInterstitial");
    // The helper joins its thread before it returns, so the listeners are done and the checks
    // below read settled values.
    s.net->RaiseOnOtherThread(AdEventType::Clicked, AdFormat::Interstitial, INTER);
    s.net->RaiseOnOtherThread(AdEventType::Hidden, AdFormat::Interstitial, INTER);
    EXPECT_EQ(s.net->Count("LoadInterstitial"), loadsBefore) << "the reload waits for the main thread";
    // A default-constructed id stands for no thread, which means the callback has not run yet.
    EXPECT_EQ(ranOn, std::thread::id{});
    EXPECT_FALSE(s.Ads().ShowingIAD) << "flags change at once";
    s.world->StepFrames(1);
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(s.net->Count("LoadInterstitial"), loadsBefore + 1);
    const auto reports = QueuedAdReports(*s.world);
    EXPECT_EQ(CountReports(reports, "f_ad_c", INTER), 1);
    EXPECT_EQ(CountReports(reports, "f_ad_q", INTER), 1);
}

// One broken callback must not swallow the work queued behind it. The SDK is not initialised here,
// so the queue runs without it.
TEST(AdsManager, QueuedWorkThatThrowsIsLoggedAndTheRestRuns)
{
    ScriptedAds s;
    int ran = 0;
    s.Ads().RunOnMainThread([] { throw std::runtime_error("broken"); });
    s.Ads().RunOnMainThread(
        [&]
        {
            ++ran;
            s.Ads().RunOnMainThread([&] { ran += 10; }); // lands in the next frame
        });
    s.world->StepFrames(1);
    // Work added while the queue runs waits for the next frame: 1 now and 11 afterwards. Running
    // it in the same frame would give 11 already here, and work that queues itself again would
    // never let the frame end.
    EXPECT_EQ(ran, 1);
    s.world->StepFrames(1);
    EXPECT_EQ(ran, 11);
}

// A request to show made before the banner has loaded is not remembered, so a screen that wants
// the banner must ask again once `IsBADValid` is true.
TEST(AdsManager, TheBannerShowsOnlyWhenAskedAfterItLoaded)
{
    ScriptedAds s;
    s.Ads().SetBADVisiable(true); // asked for before the first load: dropped
    s.InitAndLoad();
    s.world->StepFrames(10);
    EXPECT_EQ(s.net->Count("ShowBanner"), 0);
    s.net->Raise(AdEventType::Loaded, AdFormat::Banner, BANNER);
    s.world->StepFrames(1);
    EXPECT_TRUE(s.Ads().IsBADValid());
    EXPECT_EQ(s.net->Count("ShowBanner"), 0) << "the early request is not repeated";
    s.Ads().SetBADVisiable(true);
    s.Ads().SetBADVisiable(false);
    EXPECT_EQ(s.net->calls.back(), (Call{"HideBanner", BANNER}));
    // Still one: of the three requests to show or hide after and before loading, only the show
    // made after the load reached `ShowBanner`.
    EXPECT_EQ(s.net->Count("ShowBanner"), 1);
    s.net->Raise(AdEventType::Clicked, AdFormat::Banner, BANNER);
    s.world->StepFrames(1);
    const auto reports = QueuedAdReports(*s.world);
    EXPECT_EQ(CountReports(reports, "f_ad_f", BANNER), 1);
    EXPECT_EQ(CountReports(reports, "f_ad_c", BANNER), 1);
}

// The position is chosen by the ad unit: the three units of the set-up get names, any other falls
// back to "10_1", whose two numbers are also the "ap" and "ad" of the report.
TEST(AdsManager, ReportsNameThePositionOfTheUnit)
{
    ScriptedAds s;
    s.InitAndLoad();
    s.net->Raise(AdEventType::Loaded, AdFormat::Banner, BANNER);
    s.net->Raise(AdEventType::Loaded, AdFormat::Interstitial, "ffffffffffffffff");
    s.world->StepFrames(1);
    const auto reports = QueuedAdReports(*s.world);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), AdReport{"f_ad_f", BANNER, "banner"}), 1);
    // This fill and the rewarded one come from `InitAndLoad`; the test itself raises only the
    // banner's and the unknown unit's.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), AdReport{"f_ad_f", INTER, "inter"}), 1);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), AdReport{"f_ad_f", REWARD, "reward"}), 1);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), AdReport{"f_ad_f", "ffffffffffffffff", "10_1"}), 1);
    // Reads the raw reports again because `AdReport` keeps only three of their fields. The
    // defaults given to `value` differ from the expected ones, so a missing field fails the check
    // too.
    for (const auto& r : economy_test::QueuedReports(s.world->DataDir()))
        if (r.value("pn", 0) == 3)
        {
            EXPECT_EQ(r.value("ap", ""), "10");
            EXPECT_EQ(r.value("ad", ""), "1");
            EXPECT_EQ(r.value("sr", ""), "1");
            EXPECT_EQ(r.value("sa", 0), 5);
        }
}

} // namespace
} // namespace ads_test
