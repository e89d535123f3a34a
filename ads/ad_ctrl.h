/** @file
 * `AdCtrl`: the game-facing ad component on the kept object "adctrl". It starts the ad
 * wrapper with this build's ids and offers the screens a rewarded video for a revive or a
 * second chance, an interstitial after the level-up screen, and the rule that a new player
 * sees no interstitial in the first 180 seconds after the game started.
 *
 * Before its start step has run, readiness answers false and the ad calls show nothing.
 */
#pragma once

#include "engine/core/component.h"

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace game
{

class AdCtrl : public engine::Component
{
public:
    using Callback = std::function<void()>;

    static constexpr const char* OBJECT_NAME = "adctrl";
    static constexpr const char* KEY_FIRST_WATCH_AD = "first_watch_ad";
    /// Seconds of the device clock a new player plays before the first interstitial.
    static constexpr std::int64_t FIRST_AD_WAIT_SECONDS = 180;

    static inline engine::Handle<AdCtrl> instance;
    /// The running scene's `AdCtrl` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static AdCtrl& Instance()
    {
        if (AdCtrl* found = instance.Get())
            return *found;
        throw std::logic_error("AdCtrl: the running scene has none");
    }
    /// The running scene's `AdCtrl`, or nullptr when the scene has none.
    static AdCtrl* InstanceIfAny() { return instance.Get(); }
    // The pacing (`lastAdsShowTime`, `m_isInited`, `cdTime`) lives in the game session.

    /// Runs without ads: rewarded requests succeed at once, interstitials are skipped.
    bool bEditor = false;
    int lockLevel = 0;
    bool isTryShowInsertAd = false;

    AdCtrl();

    /// Milliseconds since 1970-01-01 UTC on the device clock.
    static std::int64_t GetTimestamp();

    void ShowBannerAd(bool bShow);
    void ShowDynamicAd(Callback finish);
    bool IsLoadedContinueAd() const;
    void ShowContinueAds(Callback finish, Callback failed);
    void ShowLuckyDrawAds(Callback finish);
    bool IsCanShowInsertAd();
    bool TryShowInsertAd();
    void ShowInsertAd() { isTryShowInsertAd = true; }
    void CloseInsertAd() { isTryShowInsertAd = false; }
    void OnFinish() {}
    void OnFailed() {}
    void AddCount() {}

protected:
    void Awake() override;
    void Start() override;

private:
    void OnGameBegin();
    /// The start step ran in this run, on a live component.
    static bool IsStarted();
};

} // namespace game
