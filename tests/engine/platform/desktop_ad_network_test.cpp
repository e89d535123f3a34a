/** @file
 * The simulated ad network against its real worker thread. Events are raised there and
 * reach the listeners on the main thread in the frame's poll; the tests wait for the worker
 * with a bounded loop of frames, each frame a short wait on the network's event queue.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/sched/time.h"
#include "engine/sched/worker_threads.h"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using namespace engine;
using namespace std::chrono_literals;

// Each format keeps to one ad unit in these tests, so the unit in an event also tells which ad it
// belongs to.
constexpr const char* INTER = "0123456789abcdef";
constexpr const char* REWARD = "fedcba9876543210";
constexpr const char* BANNER = "00112233aabbccdd";

/// Settings with no waiting: everything fills at once, countdowns are short.
AdSimulationSettings Instant()
{
    AdSimulationSettings s;
    // A fixed seed makes the random draws repeat from run to run.
    s.seed = 1;
    s.initSeconds = 0.0;
    // Every load succeeds unless a test lowers this rate.
    s.fillRate = 1.0;
    s.latencyMinSeconds = s.latencyMaxSeconds = 0.0;
    // At 60 frames a second the countdowns last 300 and 900 frames; the tests below count on these
    // numbers.
    s.interstitialSeconds = 5.0;
    s.rewardedSeconds = 15.0;
    s.bannerRefreshSeconds = 0.0;
    s.reward = {"revive", 2};
    return s;
}

// Pairs an event with the thread its listener ran on. The event itself carries the thread that
// raised it, so the two can be compared.
struct Seen
{
    AdEvent event;
    std::thread::id deliveredOn;
};

// A test calls Make, then usually Initialised, and then loads and shows ads. The network changes
// its state and calls listeners as frames poll it, so nothing arrives unless a test steps the
// engine.
class AdNetworkTest : public ::testing::Test
{
protected:
    // A test that wants a second network resets the old one first and then calls this again. The
    // poll callback goes through the member pointer and so reaches whichever network is current;
    // no frame may be stepped while that pointer is null.
    void Make(AdSimulationSettings settings = Instant(), AdClock clock = AdClock::RealTime)
    {
        ads = std::make_unique<DesktopAdNetwork>(std::move(settings), std::nullopt, clock);
        engine.AddSystem(FramePhase::Poll, "ads", [this](float) { ads->Poll(); });
        ads->AddListener([this](const AdEvent& e) { seen.push_back({e, std::this_thread::get_id()}); });
    }

    /// Steps frames until `done` holds, at most `maxFrames`; each frame first waits briefly for
    /// the worker to raise something. True when `done` held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 300)
    {
        // The condition is tested before the first wait, so one that already holds costs no frame.
        // With the default of 300 frames the waits add up to at most 6 seconds.
        for (int i = 0; i < maxFrames && !done(); ++i)
        {
            // The wait only lets the worker get something into the queue; the frame after it
            // delivers. The frame is stepped even if the wait ran out, so engine time moves on
            // 1/60 s per round.
            ads->WaitForEvents(20ms);
            engine.StepFrames(1);
        }
        // Asked once more after the last frame, so an answer that came in that frame still counts.
        // The condition may be evaluated several times and must not change anything.
        return done();
    }
    // The count is a total since the list was last cleared, not a number of further events. A test
    // waiting for a second failure passes 2.
    bool RunUntilSeen(AdEventType type, int count = 1)
    {
        return RunUntil([&] { return Count(type) >= count; });
    }
    int Count(AdEventType type) const
    {
        int n = 0;
        for (const Seen& s : seen)
            n += s.event.type == type;
        return n;
    }
    // The key has to be set before Initialize, which is refused without one. A failed ASSERT in a
    // helper leaves only the helper, so the calling test goes on after it.
    void Initialised()
    {
        ads->SetSdkKey("test-key");
        ads->Initialize();
        ASSERT_TRUE(RunUntil([&] { return ads->IsInitialized(); }));
    }
    /// Loads and shows a full-screen ad until it is on screen.
    void OnScreen(AdFormat format, const char* unit)
    {
        const bool rewarded = format == AdFormat::Rewarded;
        rewarded ? ads->LoadRewarded(unit) : ads->LoadInterstitial(unit);
        // Showing an ad that is not ready fails, so the load has to be delivered first.
        ASSERT_TRUE(
            RunUntil([&] { return rewarded ? ads->IsRewardedReady(unit) : ads->IsInterstitialReady(unit); }));
        // Taken before the show, so that an ad displayed earlier in the test is not mistaken for
        // this one: with one already seen, the wait is for the second.
        const int displayed = Count(AdEventType::Displayed);
        rewarded ? ads->ShowRewarded(unit) : ads->ShowInterstitial(unit);
        ASSERT_TRUE(RunUntilSeen(AdEventType::Displayed, displayed + 1));
        ASSERT_TRUE(ads->Showing());
    }
    // The event types in the order of delivery, for comparing a whole sequence at once.
    std::vector<AdEventType> Types() const
    {
        std::vector<AdEventType> out;
        for (const Seen& s : seen)
            out.push_back(s.event.type);
        return out;
    }

    // Declared before the network, so the network and its thread are destroyed while the engine
    // still exists.
    Engine engine;
    std::unique_ptr<DesktopAdNetwork> ads;
    std::vector<Seen> seen;
};

TEST_F(AdNetworkTest, EventsAreRaisedOnTheNetworksThreadAndSeenOnTheMainThread)
{
    Make();
    Initialised();
    ads->LoadInterstitial(INTER);
    // No frame has run since the load. It also shows that initialising, which did step frames,
    // sent the listener no event, so the first entry below belongs to this load.
    EXPECT_TRUE(seen.empty()) << "nothing is delivered inside the call";
    ASSERT_TRUE(RunUntilSeen(AdEventType::Loaded));

    const auto mainThread = std::this_thread::get_id();
    // If both threads were the same, the two thread checks below could not tell raising from
    // hearing.
    ASSERT_NE(ads->WorkerThreadId(), mainThread);
    const Seen& loaded = seen.front();
    EXPECT_EQ(loaded.event.format, AdFormat::Interstitial);
    EXPECT_EQ(loaded.event.adUnitId, INTER);
    EXPECT_EQ(loaded.event.raisedOn, ads->WorkerThreadId()) << "raised by the network's own thread";
    EXPECT_EQ(loaded.deliveredOn, mainThread) << "heard on the main thread";
}

TEST_F(AdNetworkTest, StateChangesWhenTheFramePollsNotWhenTheWorkerRaises)
{
    Make();
    Initialised();
    ads->LoadRewarded(REWARD);
    // Returns true once an event is queued, without delivering it. That opens the gap in which the
    // ad is filled but not yet reported as ready.
    ASSERT_TRUE(ads->WaitForEvents(5s));
    EXPECT_FALSE(ads->IsRewardedReady(REWARD)) << "raised but not yet polled";
    EXPECT_TRUE(seen.empty());
    // One frame is enough, because the event is already waiting in the queue.
    engine.StepFrames(1);
    EXPECT_TRUE(ads->IsRewardedReady(REWARD));
    EXPECT_EQ(Types(), (std::vector<AdEventType>{AdEventType::Loaded}));
}

TEST_F(AdNetworkTest, InitialisationNeedsAKey)
{
    Make();
    {
        LogCapture log;
        ads->Initialize();
        EXPECT_TRUE(log.Contains("no SDK key"));
    }
    // A few frames give a wrongly accepted initialisation the time to show up.
    engine.StepFrames(3);
    EXPECT_FALSE(ads->IsInitialized());

    // Loads before initialisation fail, with the reason.
    ads->LoadInterstitial(INTER);
    ASSERT_TRUE(RunUntilSeen(AdEventType::LoadFailed));
    EXPECT_EQ(seen.back().event.errorCode, AdError::NOT_INITIALIZED);
    EXPECT_FALSE(ads->IsInterstitialReady(INTER));

    // The refused attempt above must not block a later one that has a key.
    Initialised();
    ads->LoadInterstitial("");
    // Waits for the second failure, since the one for the load before initialisation is still in
    // the list.
    ASSERT_TRUE(RunUntilSeen(AdEventType::LoadFailed, 2));
    EXPECT_EQ(seen.back().event.errorCode, AdError::INVALID_AD_UNIT);
}

TEST_F(AdNetworkTest, InterstitialShowsAPlaceholderUntilClosed)
{
    Make();
    Initialised();
    OnScreen(AdFormat::Interstitial, INTER);
    EXPECT_FALSE(ads->IsInterstitialReady(INTER)) << "a shown ad is used up";
    EXPECT_EQ(ads->Showing()->format, AdFormat::Interstitial);
    // The countdown starts with the frame that delivered Displayed. RunUntil stopped right after
    // that frame, so no time has passed and the full 5 seconds are left.
    EXPECT_DOUBLE_EQ(ads->Showing()->SecondsLeft(Time::RealTime()), 5.0);

    engine.StepFrames(120); // two seconds of real time
    // 120 frames of 1/60 s take 2 seconds off 5. The tolerance allows for rounding in the summed
    // frame times.
    EXPECT_NEAR(ads->Showing()->SecondsLeft(Time::RealTime()), 3.0, 1e-6);

    // A click leaves the ad on screen, so the close after it still finds something to close. No
    // frame runs between the two, and their events must still arrive in this order.
    ASSERT_TRUE(ads->ClickShowing());
    EXPECT_TRUE(ads->CloseShowing());
    // Showing is cleared within the call, while the Hidden event goes through the queue and
    // arrives with a later frame.
    EXPECT_FALSE(ads->Showing()) << "the placeholder goes at once";
    ASSERT_TRUE(RunUntilSeen(AdEventType::Hidden));
    EXPECT_EQ(Types(), (std::vector<AdEventType>{AdEventType::Loaded, AdEventType::Displayed,
                                                 AdEventType::Clicked, AdEventType::Hidden}));
    EXPECT_EQ(Count(AdEventType::RewardReceived), 0);
    EXPECT_FALSE(ads->CloseShowing()) << "nothing left to close";
}

// The countdown is 15 seconds. 840 frames make 14 seconds, too short for the reward; 900 frames
// make 15, so reaching the end exactly already counts as watched.
TEST_F(AdNetworkTest, RewardedVideoRewardsOnlyAWatchedCountdown)
{
    struct Case
    {
        const char* what;
        int framesWatched; // of 1/60 s
        bool rewarded;
    };
    for (const Case& c : {Case{"closed early", 60 * 14, false}, Case{"watched to the end", 60 * 15, true}})
    {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the sequences and the index below count from this case's own
        // load.
        seen.clear();
        // Both cases share one network, so the second also shows that an early close does not cost
        // the next ad its reward.
        if (!ads)
        {
            Make();
            Initialised();
        }
        OnScreen(AdFormat::Rewarded, REWARD);
        engine.StepFrames(c.framesWatched);
        // Asked before the close, because afterwards there is no showing ad to ask.
        EXPECT_EQ(ads->Showing()->Finished(Time::RealTime()), c.rewarded);
        ASSERT_TRUE(ads->CloseShowing());
        ASSERT_TRUE(RunUntilSeen(AdEventType::Hidden));
        if (c.rewarded)
        {
            // The reward comes before Hidden, so a listener acting on Hidden already knows whether
            // one was earned.
            EXPECT_EQ(Types(), (std::vector<AdEventType>{AdEventType::Loaded, AdEventType::Displayed,
                                                         AdEventType::RewardReceived, AdEventType::Hidden}));
            EXPECT_EQ(seen[2].event.reward.label, "revive");
            EXPECT_EQ(seen[2].event.reward.amount, 2);
        }
        else
            EXPECT_EQ(Count(AdEventType::RewardReceived), 0);
    }
}

TEST_F(AdNetworkTest, ShowWithoutAReadyAdOrOverAnotherFailsToDisplay)
{
    Make();
    Initialised();
    // Nothing has been loaded, so this is answered with an event and not with silence.
    ads->ShowInterstitial(INTER);
    ASSERT_TRUE(RunUntilSeen(AdEventType::FailedToDisplay));
    EXPECT_EQ(seen.back().event.errorCode, AdError::AD_NOT_READY);
    EXPECT_FALSE(ads->Showing());

    OnScreen(AdFormat::Interstitial, INTER);
    ads->LoadRewarded(REWARD);
    // A load is allowed while another ad is on screen; only the show is refused.
    ASSERT_TRUE(RunUntil([&] { return ads->IsRewardedReady(REWARD); }));
    ads->ShowRewarded(REWARD);
    ASSERT_TRUE(RunUntilSeen(AdEventType::FailedToDisplay, 2));
    EXPECT_EQ(seen.back().event.errorCode, AdError::ALREADY_SHOWING);
    EXPECT_EQ(ads->Showing()->format, AdFormat::Interstitial) << "the ad on screen stays";
    EXPECT_TRUE(ads->IsRewardedReady(REWARD)) << "the refused ad is not used up";

    ads->CloseShowing();
    ASSERT_TRUE(RunUntilSeen(AdEventType::Hidden));
    // Uses the ad loaded before the refusal, with no new load in between.
    ads->ShowRewarded(REWARD);
    ASSERT_TRUE(RunUntilSeen(AdEventType::Displayed, 2)) << "the screen is free again after the close";
}

// Every show fails here. The second round is the real check: had the first failure left the screen
// taken, the error would be ALREADY_SHOWING in place of -77. A new load is needed each round
// because the failed show used the ad up.
TEST_F(AdNetworkTest, DisplayFailuresFreeTheScreenAndUseTheAdUp)
{
    auto settings = Instant();
    settings.displayFailureRate = 1.0;
    settings.displayFailureCode = -77;
    Make(settings);
    Initialised();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ads->LoadInterstitial(INTER);
        ASSERT_TRUE(RunUntil([&] { return ads->IsInterstitialReady(INTER); }));
        ads->ShowInterstitial(INTER);
        ASSERT_TRUE(RunUntilSeen(AdEventType::FailedToDisplay, round + 1));
        EXPECT_EQ(seen.back().event.errorCode, -77) << "not refused as already showing";
        EXPECT_FALSE(ads->Showing());
        EXPECT_FALSE(ads->IsInterstitialReady(INTER));
    }
}

// A fill rate of 0 fails every load. Which of the two codes comes is drawn at random, so each
// answer may be either one.
TEST_F(AdNetworkTest, UnfilledLoadsCarryTheSettingsCodes)
{
    auto settings = Instant();
    settings.fillRate = 0.0;
    settings.failureCodes = {204, -1009};
    Make(settings);
    Initialised();
    for (int i = 0; i < 12; ++i)
    {
        ads->LoadRewarded(REWARD);
        ASSERT_TRUE(RunUntilSeen(AdEventType::LoadFailed, i + 1));
        const int code = seen.back().event.errorCode;
        EXPECT_TRUE(code == 204 || code == -1009) << code;
        EXPECT_FALSE(ads->IsRewardedReady(REWARD));
    }
}

TEST_F(AdNetworkTest, OneSeedGivesOneSequenceOfOutcomes)
{
    auto settings = Instant();
    settings.fillRate = 0.5;
    settings.failureCodes = {1, 2, 3};
    // Plays 16 loads on a new network and returns one number for each: 0 for a fill, otherwise the
    // error code. The codes are set to 1, 2 and 3, so none can be taken for a fill.
    const auto outcomes = [&](std::uint32_t seed)
    {
        settings.seed = seed;
        // The old network has to be gone before the list is cleared and the next one is made.
        ads.reset();
        seen.clear();
        Make(settings);
        Initialised();
        std::vector<int> codes;
        for (int i = 0; i < 16; ++i)
        {
            // Each load waits for its outcome, so a filled ad is shown away before the next.
            ads->LoadInterstitial(INTER);
            // The list is emptied at the end of each round, so any entry is the answer to this
            // load.
            EXPECT_TRUE(RunUntil([&] { return static_cast<int>(seen.size()) > 0; }));
            codes.push_back(seen.back().event.type == AdEventType::Loaded ? 0 : seen.back().event.errorCode);
            // Loading an ad that is ready only reports Loaded again. If a filled ad stayed, every
            // later entry would be 0.
            if (ads->IsInterstitialReady(INTER))
            {
                ads->ShowInterstitial(INTER);
                EXPECT_TRUE(RunUntilSeen(AdEventType::Displayed));
                ads->CloseShowing();
                EXPECT_TRUE(RunUntilSeen(AdEventType::Hidden));
            }
            seen.clear();
        }
        return codes;
    };
    const auto first = outcomes(7);
    EXPECT_EQ(outcomes(7), first);
    int filled = 0;
    for (int c : first)
        filled += c == 0;
    // With both fills and failures present, the equal sequences above are more than a constant
    // repeated.
    EXPECT_GT(filled, 0);
    EXPECT_LT(filled, 16) << "a fill rate of one half both fills and fails";
}

TEST_F(AdNetworkTest, WithoutThreadsTheMainThreadPlaysTheNetworkInTheSameOrder)
{
    // The browser build has no threads: the frame's poll runs the network's side itself.
    auto settings = Instant();
    settings.fillRate = 0.5;
    settings.failureCodes = {1, 2, 3};
    const auto run = [&](bool threads)
    {
        // Set before the network is made, so that it starts under the chosen mode.
        SetWorkerThreadsAvailable(threads);
        ads.reset();
        seen.clear();
        Make(settings);
        Initialised();
        for (int i = 0; i < 8; ++i)
        {
            ads->LoadInterstitial(INTER);
            ads->LoadRewarded(REWARD);
            // Every load gives exactly one event, a repeated load of a ready ad included, so after
            // round i there are 2 * (i + 1): 2, then 4, up to 16.
            EXPECT_TRUE(RunUntil([&] { return static_cast<int>(seen.size()) >= 2 * (i + 1); }));
        }
        std::vector<std::pair<AdEventType, int>> outcomes;
        for (const Seen& s : seen)
        {
            outcomes.emplace_back(s.event.type, s.event.errorCode);
            EXPECT_EQ(s.deliveredOn, std::this_thread::get_id());
            if (!threads)
            {
                EXPECT_EQ(s.event.raisedOn, std::this_thread::get_id()) << "no thread of its own";
            }
        }
        // The switch is global and has to be put back for later tests. The checks above are
        // EXPECTs, which do not return early, so a failed one still gets here.
        SetWorkerThreadsAvailable(true);
        return outcomes;
    };
    const auto withoutThreads = run(false);
    EXPECT_EQ(withoutThreads.size(), 16u);
    EXPECT_EQ(run(true), withoutThreads) << "one seed, one sequence, threads or not";
}

TEST_F(AdNetworkTest, LoadsTakeTheirLatency)
{
    auto settings = Instant();
    settings.latencyMinSeconds = settings.latencyMaxSeconds = 0.05;
    Make(settings);
    Initialised();
    // Taken before the call, so the measured time includes the whole latency. Only a lower bound
    // is checked, since the upper one would depend on how busy the machine is.
    const auto start = std::chrono::steady_clock::now();
    ads->LoadInterstitial(INTER);
    ASSERT_TRUE(RunUntilSeen(AdEventType::Loaded));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

// On engine time every answer comes in the first frame whose time has reached it, however
// long the frames take on the wall clock: 12 s of latency pass in a few hundred quick frames,
// and a show or close posted in a frame is answered in the next one, every time.
TEST_F(AdNetworkTest, OnEngineTimeEveryAnswerComesInTheFrameItIsDue)
{
    auto settings = Instant();
    settings.initSeconds = 0.5;
    settings.latencyMinSeconds = settings.latencyMaxSeconds = 12.0;
    Make(settings, AdClock::EngineTime);
    EXPECT_EQ(ads->Clock(), AdClock::EngineTime);

    // Frames until `done`, checking that it did not happen before `due` (engine seconds).
    const auto framesUntil = [&](const std::function<bool()>& done, double due)
    {
        // 2000 frames are about 33 engine seconds, well beyond the 12 seconds of latency.
        for (int frame = 1; frame <= 2000; ++frame)
        {
            // There is no WaitForEvents here as in RunUntil: on engine time the poll itself waits
            // for the worker.
            engine.StepFrames(1);
            if (done())
            {
                EXPECT_GE(Time::RealTime(), due - 1e-6) << "answered before it was due";
                // The answer must fall within one frame after it is due. For an answer due at 0.5
                // s that is before about 0.517 s; the small margin covers rounding.
                EXPECT_LT(Time::RealTime(), due + Time::FIXED_DELTA_TIME + 1e-6) << "answered late";
                return frame;
            }
        }
        ADD_FAILURE() << "no answer in 2000 frames";
        return -1;
    };

    ads->SetSdkKey("test-key");
    double asked = Time::RealTime();
    ads->Initialize();
    framesUntil([&] { return ads->IsInitialized(); }, asked + 0.5);

    asked = Time::RealTime();
    ads->LoadRewarded(REWARD);
    // 12 seconds at 60 frames each are 720 frames, the fewest that can pass.
    EXPECT_GE(framesUntil([&] { return ads->IsRewardedReady(REWARD); }, asked + 12.0), 12 * 60);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back().event.raisedOn, ads->WorkerThreadId()) << "still raised on the network's thread";

    // Only the latency drops to zero; initialising still takes half a second.
    settings.latencyMinSeconds = settings.latencyMaxSeconds = 0.0;
    ads.reset();
    seen.clear();
    Make(settings, AdClock::EngineTime);
    ads->SetSdkKey("test-key");
    ads->Initialize();
    ASSERT_GT(framesUntil([&] { return ads->IsInitialized(); }, Time::RealTime() + 0.5), 0);
    // Between two polls the worker runs nothing, not even work already due: a load asked for
    // now is drawn and answered only while the next frame's poll waits for it.
    ads->LoadInterstitial(INTER);
    // The 50 ms pass on the wall clock while engine time stands still, so the load stays
    // unanswered although its latency is zero.
    EXPECT_FALSE(ads->WaitForEvents(50ms)) << "the worker ran a job outside a poll";
    ASSERT_EQ(framesUntil([&] { return ads->IsInterstitialReady(INTER); }, Time::RealTime()), 1);
    ads->ShowInterstitial(INTER);
    ASSERT_EQ(framesUntil([&] { return ads->Showing().has_value(); }, Time::RealTime()), 1);
    ASSERT_TRUE(ads->CloseShowing());
    // The list was cleared for this network, so a count of exactly 1 also rules out a double
    // Hidden.
    ASSERT_EQ(
        framesUntil([&] { return !ads->Showing() && Count(AdEventType::Hidden) == 1; }, Time::RealTime()), 1);
    // Repeated because an answer that slips to a later frame only now and then could pass a single
    // round. The counts are taken before each step, as the list keeps growing.
    for (int round = 0; round < 20; ++round)
    {
        ads->LoadInterstitial(INTER);
        ASSERT_EQ(framesUntil([&] { return ads->IsInterstitialReady(INTER); }, Time::RealTime()), 1);
        const int displayed = Count(AdEventType::Displayed);
        ads->ShowInterstitial(INTER);
        ASSERT_EQ(framesUntil([&] { return Count(AdEventType::Displayed) > displayed; }, Time::RealTime()),
                  1);
        const int hidden = Count(AdEventType::Hidden);
        ASSERT_TRUE(ads->CloseShowing());
        ASSERT_EQ(framesUntil([&] { return Count(AdEventType::Hidden) > hidden; }, Time::RealTime()), 1);
    }
}

TEST_F(AdNetworkTest, LoadingAReadyAdSaysLoadedAgain)
{
    Make();
    Initialised();
    ads->LoadInterstitial(INTER);
    ads->LoadInterstitial(INTER); // under way: answered by the first
    ASSERT_TRUE(RunUntilSeen(AdEventType::Loaded));
    // Extra frames, so that a second Loaded for the same request would have time to appear.
    engine.StepFrames(5);
    EXPECT_EQ(Count(AdEventType::Loaded), 1);
    // The ad is ready now, so the request is answered anew and the total becomes 2.
    ads->LoadInterstitial(INTER);
    ASSERT_TRUE(RunUntilSeen(AdEventType::Loaded, 2));
    EXPECT_TRUE(ads->IsInterstitialReady(INTER));
}

TEST_F(AdNetworkTest, BannerShowsAtTheBottomOnceLoadedAndAskedFor)
{
    Make();
    Initialised();
    ads->ShowBanner(BANNER); // none created: nothing
    ads->CreateBanner(BANNER, BannerPosition::BottomCenter);
    // Creating the banner starts its load; no separate call is made.
    ASSERT_TRUE(RunUntilSeen(AdEventType::Loaded));
    EXPECT_EQ(seen.back().event.format, AdFormat::Banner);
    EXPECT_TRUE(ads->VisibleBanners().empty()) << "loaded but not asked for";
    // A banner that is not visible takes no clicks.
    EXPECT_FALSE(ads->ClickBanner(BANNER));

    ads->ShowBanner(BANNER);
    // Showing and hiding take effect within the call, with no frame in between; only the click
    // below has to wait for its event.
    ASSERT_EQ(ads->VisibleBanners().size(), 1u);
    EXPECT_EQ(ads->VisibleBanners()[0].position, BannerPosition::BottomCenter);
    EXPECT_TRUE(ads->ClickBanner(BANNER));
    ASSERT_TRUE(RunUntilSeen(AdEventType::Clicked));
    EXPECT_EQ(seen.back().event.adUnitId, BANNER);

    ads->HideBanner(BANNER);
    EXPECT_TRUE(ads->VisibleBanners().empty());
}

TEST_F(AdNetworkTest, BannersReloadOnTheirRefreshInterval)
{
    auto settings = Instant();
    settings.bannerRefreshSeconds = 0.01;
    Make(settings);
    Initialised();
    ads->CreateBanner(BANNER, BannerPosition::BottomCenter);
    // The first Loaded comes from creating the banner, the other two from refreshes.
    EXPECT_TRUE(RunUntilSeen(AdEventType::Loaded, 3));
}

TEST_F(AdNetworkTest, AThrowingListenerDoesNotStopTheOthers)
{
    Make();
    // Added after the fixture's own listener and before the counting one, so the throw happens
    // between the two and the last must still be called.
    ads->AddListener([](const AdEvent&) { throw std::runtime_error("boom"); });
    int late = 0;
    const int lateId = ads->AddListener([&](const AdEvent&) { ++late; });
    Initialised();
    LogCapture log;
    ads->LoadInterstitial(INTER);
    ASSERT_TRUE(RunUntilSeen(AdEventType::Loaded));
    EXPECT_EQ(late, 1);
    EXPECT_TRUE(log.Contains("boom"));

    ads->RemoveListener(lateId);
    // The ad was never shown and is still ready, so this load is answered with a second Loaded.
    ads->LoadInterstitial(INTER);
    ASSERT_TRUE(RunUntilSeen(AdEventType::Loaded, 2));
    EXPECT_EQ(late, 1) << "a removed listener hears nothing";
}

TEST_F(AdNetworkTest, StopsItsThreadWithWorkStillScheduled)
{
    auto settings = Instant();
    settings.latencyMinSeconds = settings.latencyMaxSeconds = 600.0;
    Make(settings);
    Initialised();
    ads->LoadInterstitial(INTER);
    // The network goes on a helper thread, so that a destructor which waits out the latency
    // fails this test within a bound a tenth of that latency instead of hanging it until the
    // test run's time-out. On failure the helper is left behind; the process ends with the test.
    auto stopped = std::make_shared<std::promise<void>>();
    // The promise is shared between the test and the helper, so it stays valid if the test gives
    // up and returns while the helper is still running.
    std::future<void> done = stopped->get_future();
    // Release hands the network to the helper, which alone deletes it. The fixture's pointer is
    // null from here on, so no more frames may be stepped: the poll callback would go through it.
    std::thread(
        [network = ads.release(), stopped]
        {
            delete network;
            stopped->set_value();
        })
        .detach();
    ASSERT_EQ(done.wait_for(60s), std::future_status::ready)
        << "the destructor waited for the load scheduled 600 s ahead";
}

} // namespace
