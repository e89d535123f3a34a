/*
 * Passes the game's ad requests to AdsManager once Start has run; rewarded and lucky-draw requests
 * are answered here when bEditor is set or no ad is ready. Awake stamps the time that pacing
 * counts from, then Start records the live component and sets up the wrapper. The stamp and the
 * started flag sit in the session's adPacing, while the mark that ends the first wait is kept in
 * Prefs.
 */
#include "ads/ad_ctrl.h"

#include "ads/ads_helper.h"
#include "ads/ads_manager.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "game/game_session.h"
#include "screens/net_error_panel.h"

namespace game
{
namespace
{
using GameSdk::AdsHelper;
using GameSdk::AdsManager;

std::int64_t NowSeconds()
{
    // Integer division drops the part second, so 1,999 ms counts as 1 s.
    return AdCtrl::GetTimestamp() / 1000;
}
/// The running game's ad pacing.
GameSession::AdPacing& Pacing()
{
    return GameSession::Require("AdCtrl").adPacing;
}
} // namespace

bool AdCtrl::IsStarted()
{
    // Looks the session up without requiring one, so the answer is simply false when no game is
    // running.
    const GameSession* session = GameSession::InstanceIfAny();
    return session && session->adPacing.m_isInited && instance.Get() != nullptr;
}

AdCtrl::AdCtrl()
{
    RegisterMethod("OnFinish", &AdCtrl::OnFinish);
    RegisterMethod("OnFailed", &AdCtrl::OnFailed);
}

std::int64_t AdCtrl::GetTimestamp()
{
    return engine::Clock::UnixMilliseconds();
}

void AdCtrl::Awake()
{
    OnGameBegin();
}

void AdCtrl::OnGameBegin()
{
    Pacing().lastAdsShowTime = NowSeconds();
}

void AdCtrl::Start()
{
    // Once per run; a component made anew in a new run (its old one gone) starts again.
    if (IsStarted())
        return;
    // The handle and the flag must both be set before ShowBannerAd below, which does nothing while
    // IsStarted() is false.
    instance = this;
    Pacing().m_isInited = true;
    engine::DebugLog::Log("ad start");
    engine::KeepAcrossLoads(GetObject());
    AdsManager& ads = AdsManager::Instance();
    ads.Init(AdsHelper::AD_APPLOVIN_SDK_KEY);
    ads.InitRAD(AdsHelper::ADMOB_REWARDVIDEO_ID);
    ads.InitIAD(AdsHelper::ADMOB_INTERSTITIAL_ID);
    ads.InitBAD(AdsHelper::ADMOB_BANNER_ID);
    ShowBannerAd(true);
}

void AdCtrl::ShowBannerAd(bool bShow)
{
    if (IsStarted())
        AdsManager::Instance().SetBADVisiable(bShow);
}

void AdCtrl::ShowDynamicAd(Callback finish)
{
    // With no fail callback given, ShowIAD uses finish for a failed display too, so the caller
    // goes on either way.
    if (!bEditor && IsStarted())
        AdsManager::Instance().ShowIAD(AdsHelper::ADMOB_INTERSTITIAL_ID, std::move(finish), nullptr);
}

bool AdCtrl::IsLoadedContinueAd() const
{
    // Without ads every rewarded request succeeds at once, so one is always "ready".
    if (bEditor)
        return true;
    return IsStarted() && AdsManager::Instance().IsRADValid(AdsHelper::ADMOB_REWARDVIDEO_ID);
}

void AdCtrl::ShowContinueAds(Callback finish, Callback failed)
{
    if (bEditor)
    {
        // Runs inside this call, so the caller's state must be ready for the result before it
        // asks.
        if (finish)
            finish();
        return;
    }
    if (!IsLoadedContinueAd())
    {
        NetErrorPanel::ShowPanel();
        return;
    }
    // The ad can end after this component is gone, so the fallback looks it up through a handle
    // when called.
    engine::Handle<AdCtrl> self(this);
    if (!failed)
        failed = [self]
        {
            if (AdCtrl* ctrl = self.Get())
                ctrl->OnFailed();
        };
    AdsManager::Instance().ShowRAD(AdsHelper::ADMOB_REWARDVIDEO_ID, std::move(finish), std::move(failed));
}

void AdCtrl::ShowLuckyDrawAds(Callback finish)
{
    if (bEditor)
    {
        if (finish)
            finish();
        return;
    }
    // This draw plays the interstitial unit, so finish follows the ad's closing and needs no
    // reward event.
    if (!IsStarted() || !AdsManager::Instance().IsIADValid(AdsHelper::ADMOB_INTERSTITIAL_ID))
    {
        NetErrorPanel::ShowPanel();
        return;
    }
    engine::Handle<AdCtrl> self(this);
    AdsManager::Instance().ShowIAD(AdsHelper::ADMOB_INTERSTITIAL_ID, std::move(finish),
                                   [self]
                                   {
                                       if (AdCtrl* ctrl = self.Get())
                                           ctrl->OnFailed();
                                   });
}

bool AdCtrl::IsCanShowInsertAd()
{
    if (engine::Prefs::GetInt(KEY_FIRST_WATCH_AD, 0) != 0)
        return true;
    // With a stamp of 1000 s, 1179 s still answers false and 1180 s answers true. The mark set
    // below then skips this wait for good.
    if (NowSeconds() - Pacing().lastAdsShowTime < FIRST_AD_WAIT_SECONDS)
        return false;
    engine::Prefs::SetInt(KEY_FIRST_WATCH_AD, 1);
    return true;
}

bool AdCtrl::TryShowInsertAd()
{
    ShowDynamicAd(nullptr);
    Pacing().lastAdsShowTime = NowSeconds();
    engine::Prefs::SetInt(KEY_FIRST_WATCH_AD, 1);
    return true;
}

} // namespace game
