/** @file
 * The ads' tests: the real game scene on a scripted ad network (or the engine's simulated
 * one), with helpers that read the ad reports waiting in the report queue.
 */
#pragma once

#include "ads/ads_helper.h"
#include "ads/ads_manager.h"
#include "engine/platform/desktop_ad_network.h"
#include "tests/ads/scripted_ad_network.h"
#include "tests/economy/economy_world.h"

#include <string>
#include <vector>

namespace ads_test
{

/// One protocol 105 report as queued: event code, ad unit and position.
struct AdReport
{
    std::string event;
    std::string unit;
    std::string position;
    bool operator==(const AdReport&) const = default;
};

inline std::vector<AdReport> QueuedAdReports(game_test::TestWorld& world)
{
    economy_test::FlushQueue(world);
    std::vector<AdReport> out;
    for (const auto& r : economy_test::QueuedReports(world.DataDir()))
        if (r.value("pn", 0) == 3)
            out.push_back({r.value("se", ""), r.value("pt", ""), r.value("ac", "")});
    return out;
}

inline int CountReports(const std::vector<AdReport>& reports, const std::string& event,
                        const std::string& unit)
{
    int n = 0;
    for (const auto& r : reports)
        n += r.event == event && r.unit == unit ? 1 : 0;
    return n;
}

/// The engine's simulated network without waits: set up at once, every load filled at once,
/// a rewarded video of 2 s and an interstitial of 1 s (real seconds).
inline engine::AdSimulationSettings QuickNetwork()
{
    engine::AdSimulationSettings settings;
    settings.seed = 3;
    settings.initSeconds = 0.0;
    settings.fillRate = 1.0;
    settings.latencyMinSeconds = settings.latencyMaxSeconds = 0.0;
    settings.rewardedSeconds = 2.0;
    settings.interstitialSeconds = 1.0;
    settings.bannerRefreshSeconds = 0.0;
    return settings;
}

class ScriptedAds
{
public:
    /// A fresh install on a scripted network that is not initialised yet.
    explicit ScriptedAds(std::function<void()> before = {})
    {
        economy_test::TestTime::Reset();
        world = economy_test::Launch(dir.Path(),
                                     [this, before]
                                     {
                                         auto owned = std::make_unique<ScriptedAdNetwork>();
                                         net = owned.get();
                                         engine::Platform::SetAds(std::move(owned));
                                         if (before)
                                             before();
                                     });
    }
    ~ScriptedAds()
    {
        world.reset();
        economy_test::TestTime::Reset();
    }

    GameSdk::AdsManager& Ads()
    {
        GameSdk::AdsManager& ads = GameSdk::AdsManager::Instance();
        if (!ads.IsInitStarted()) // as the ad pacing object starts it
        {
            ads.Init(GameSdk::AdsHelper::AD_APPLOVIN_SDK_KEY);
            ads.InitRAD(GameSdk::AdsHelper::ADMOB_REWARDVIDEO_ID);
            ads.InitIAD(GameSdk::AdsHelper::ADMOB_INTERSTITIAL_ID);
            ads.InitBAD(GameSdk::AdsHelper::ADMOB_BANNER_ID);
        }
        return ads;
    }
    /// The SDK finishes initialising; the ads' set-up runs in the next frame, and the two
    /// full-screen kinds are loaded.
    void InitAndLoad()
    {
        Ads();
        net->initialized = true;
        world->StepFrames(1);
        net->Raise(engine::AdEventType::Loaded, engine::AdFormat::Interstitial,
                   GameSdk::AdsHelper::ADMOB_INTERSTITIAL_ID);
        net->Raise(engine::AdEventType::Loaded, engine::AdFormat::Rewarded,
                   GameSdk::AdsHelper::ADMOB_REWARDVIDEO_ID);
        world->StepFrames(1);
    }

    testing_support::TempDir dir;
    ScriptedAdNetwork* net = nullptr;
    std::unique_ptr<game_test::TestWorld> world;
};

} // namespace ads_test
