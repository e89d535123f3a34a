/*
 * Drives the ad SDK from set-up to the caller's result. Init registers one listener and starts a
 * routine that runs the queued set-up work once the SDK is ready; that work stores the unit ids
 * and requests the first ads. A show call stores the caller's callbacks, and the SDK's later
 * events arrive in OnAdEvent, which requests the next ad and queues the outcome for Update to run.
 * One callback pair serves both interstitial and rewarded ads, so a new show replaces the pair of
 * the one before.
 */
#include "ads/ads_manager.h"

#include "economy/prop_ctrl.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/ad_network.h"
#include "engine/platform/platform.h"
#include "gamesdk/game_sdk_manager.h"

#include <algorithm>
#include <exception>

namespace GameSdk
{
namespace
{
using engine::AdEvent;
using engine::AdEventType;
using engine::AdFormat;

engine::AdNetwork& Sdk()
{
    return engine::Platform::Ads();
}

void DebugLog(const std::string& text)
{
    engine::DebugLog::Log(text);
}
} // namespace

AdsManager& AdsManager::Instance()
{
    // The handle answers null once the component is gone, and the next call then builds a new one.
    if (AdsManager* ads = s_instance.Get())
        return *ads;
    engine::SceneObject& obj = engine::SceneObject::Create("AdsManager");
    auto& ads = obj.AddComponent<AdsManager>();
    engine::KeepAcrossLoads(obj);
    s_instance = &ads;
    return ads;
}

AdsManager* AdsManager::InstanceIfAny()
{
    return s_instance.Get();
}

// The constructing thread is taken as the main thread, so the first Instance() call must come from
// there. OnMain compares against this id.
AdsManager::AdsManager() : _mainThread(std::this_thread::get_id())
{
}

void AdsManager::Init(const std::string& appid)
{
    DebugLog("AdsManager Init");
    if (_listenerId != 0)
        return; // the SDK is started once per run
    Sdk().SetSdkKey(appid);
    Sdk().Initialize();
    // One listener hears the interstitial, rewarded and banner events alike.
    _listenerId = Sdk().AddListener([this](const AdEvent& e) { OnAdEvent(e); });
    StartRoutine(CheckMaxSdkInitStatus());
}

void AdsManager::OnDestroy()
{
    // The listener captures a raw this, so it must be removed before the component goes away.
    if (_listenerId != 0)
        Sdk().RemoveListener(_listenerId);
    _listenerId = 0;
}

engine::Routine AdsManager::CheckMaxSdkInitStatus()
{
    while (!Sdk().IsInitialized())
        co_await engine::NextFrame();
    // The list is emptied before its entries run, so an entry that adds to it cannot disturb the
    // loop.
    std::vector<Action> waiting;
    waiting.swap(OnMaxSdkInitFinishActions);
    for (const Action& action : waiting)
        RunGuarded("set-up after the SDK's initialisation", action);
}

// Set-up asked for after initialisation runs inside this call; earlier requests wait for
// CheckMaxSdkInitStatus and run in the order they were added.
void AdsManager::RunOnMaxSdkInitFinish(Action callback)
{
    if (Sdk().IsInitialized())
        callback();
    else
        OnMaxSdkInitFinishActions.push_back(std::move(callback));
}

void AdsManager::InitRAD(const std::string& adid)
{
    RunOnMaxSdkInitFinish(
        [this, adid]
        {
            DebugLog("AdsManager InitRAD " + adid);
            // The id is stored before loading because LoadRAD reports at once on the main thread,
            // and Protocol105 picks the position by comparing with RADID.
            RADID = adid;
            LoadRAD(adid);
        });
}

void AdsManager::InitIAD(const std::string& adid)
{
    RunOnMaxSdkInitFinish(
        [this, adid]
        {
            DebugLog("AdsManager InitIAD " + adid);
            IADID = adid;
            LoadIAD(adid);
        });
}

void AdsManager::InitBAD(const std::string& adid)
{
    RunOnMaxSdkInitFinish(
        [this, adid]
        {
            DebugLog("AdsManager InitBAD " + adid);
            BADID = adid;
            // Creating the banner is the whole request here; its Loaded event raises
            // BADLoadedCount, which SetBADVisiable waits for.
            Sdk().CreateBanner(adid, engine::BannerPosition::BottomCenter);
        });
}

void AdsManager::LoadIAD(const std::string& adid)
{
    Report("f_ad_r", adid);
    Sdk().LoadInterstitial(adid);
}

void AdsManager::LoadRAD(const std::string& adid)
{
    Report("f_ad_r", adid);
    Sdk().LoadRewarded(adid);
}

bool AdsManager::IsIADValid(const std::string& adid) const
{
    return Sdk().IsInterstitialReady(adid);
}

bool AdsManager::IsRADValid(const std::string& adid) const
{
    return Sdk().IsRewardedReady(adid);
}

void AdsManager::ShowIAD(const std::string& adid, Action onAdsFinishAction, Action onAdsFailAction)
{
    ShowingIAD = true;
    if (!IsIADValid(adid))
        return;
    DebugLog("AdsManager ShowIAD");
    // Copied, not moved, because the next line may need the same callback again: without a fail
    // action, finish also serves a failed display.
    OnAdsFinishAction = onAdsFinishAction;
    OnAdsFailAction = onAdsFailAction ? std::move(onAdsFailAction) : std::move(onAdsFinishAction);
    Report("f_ad_d", adid);
    Sdk().ShowInterstitial(adid);
    game::PropCtrl::AddPlayAdCounts();
}

void AdsManager::ShowRAD(const std::string& adid, Action onAdsFinishAction, Action onAdsFailAction)
{
    ShowingRAD = true;
    // Clears the mark left by an earlier video, so AfterRADClosed judges this one by its own
    // reward event.
    NeedRewardWhenVideoClose = false;
    OnAdsFinishAction = std::move(onAdsFinishAction);
    OnAdsFailAction = std::move(onAdsFailAction);
    if (!IsRADValid(adid))
        return;
    Report("f_ad_d", adid);
    Sdk().ShowRewarded(adid);
    game::PropCtrl::AddPlayAdCounts();
}

void AdsManager::SetBADVisiable(bool visiable)
{
    // Before the first banner Loaded event the request changes nothing, BADVisiable included. The
    // count does not go down, so later load failures leave the banner switchable.
    if (!IsBADValid())
        return;
    BADVisiable = visiable;
    if (visiable)
        Sdk().ShowBanner(BADID);
    else
        Sdk().HideBanner(BADID);
}

void AdsManager::RunOnMainThread(Action callback)
{
    RunOnMainThread(nullptr, {}, std::move(callback));
}

void AdsManager::RunOnMainThread(const void* target, std::string operation, Action callback)
{
    // The search and the insertion share one lock, so two threads with the same key cannot both
    // find it absent and add it twice.
    std::lock_guard lock(_mainThreadLock);
    if (!operation.empty())
    {
        // Two "OnAdsFinish" requests for this object before the next Update leave one entry, and
        // the first callback is the one kept.
        const bool waiting = std::any_of(CallOnMainThreadActions.begin(), CallOnMainThreadActions.end(),
                                         [&](const MainThreadAction& a)
                                         { return a.target == target && a.operation == operation; });
        if (waiting)
            return;
    }
    CallOnMainThreadActions.push_back({target, std::move(operation), std::move(callback)});
}

std::size_t AdsManager::PendingMainThreadCount() const
{
    std::lock_guard lock(_mainThreadLock);
    return CallOnMainThreadActions.size();
}

void AdsManager::Update(float)
{
    std::vector<MainThreadAction> due;
    {
        // The lock covers the swap alone. Actions may call RunOnMainThread, which takes this same
        // non-recursive mutex and would deadlock if it were still held.
        std::lock_guard lock(_mainThreadLock);
        due.swap(CallOnMainThreadActions);
    }
    for (const MainThreadAction& action : due)
        RunGuarded("main-thread work", action.run);
}

// Runs one action and logs what it throws. The batch has already left its queue, so an escaping
// exception would lose the actions behind it; an empty action is skipped.
void AdsManager::RunGuarded(const char* what, const Action& action)
{
    try
    {
        if (action)
            action();
    }
    catch (const std::exception& e)
    {
        engine::DebugLog::LogError(std::string("AdsManager: ") + what + " failed: " + e.what());
    }
    catch (...)
    {
        engine::DebugLog::LogError(std::string("AdsManager: ") + what + " failed with an unknown error");
    }
}

void AdsManager::OnAdsFinish()
{
    // The pair goes together: a finished ad must not fail later, nor the other way round.
    Action finish = std::move(OnAdsFinishAction);
    // Both slots are cleared before the call because the callback may show another ad, which
    // stores a new pair; clearing afterwards would wipe that pair. The explicit null is needed
    // since a moved-from std::function has an unspecified value.
    OnAdsFinishAction = nullptr;
    OnAdsFailAction = nullptr;
    if (finish)
        finish();
}

void AdsManager::OnAdsFail()
{
    Action fail = std::move(OnAdsFailAction);
    OnAdsFailAction = nullptr;
    OnAdsFinishAction = nullptr;
    if (fail)
        fail();
}

// On the main thread the work runs before this returns; from another thread it waits for an
// Update. Callers must not count on either timing.
void AdsManager::OnMain(Action work)
{
    if (std::this_thread::get_id() == _mainThread)
        work();
    else
        RunOnMainThread(std::move(work));
}

void AdsManager::Report(const std::string& statisticsEvent, const std::string& thirdPartyId)
{
    // Both strings are captured by value because the report may run a frame later, after the
    // caller's references have ended.
    OnMain([this, statisticsEvent, thirdPartyId] { Protocol105(statisticsEvent, thirdPartyId); });
}

void AdsManager::Protocol105(const std::string& statisticsEvent, const std::string& thirdPartyId)
{
    // Without a GameSdkManager the report is dropped, not kept for later.
    GameSdkManager* sdk = GameSdkManager::InstanceIfAny();
    if (!sdk)
        return;
    // Stays in place for an id that matches none of the three stored units, which includes an id
    // reported before its Init step stored it.
    std::string position = "10_1";
    if (thirdPartyId == RADID)
        position = "reward";
    else if (thirdPartyId == IADID)
        position = "inter";
    else if (thirdPartyId == BADID)
        position = "banner";
    sdk->Protocol105(Protocol105Params()
                         .SetAdIdFor105Protocol("10")
                         .SetAdId2For105Protocol("1")
                         .SetEventResult("1")
                         .SetAdSource(5)
                         .SetPosition(position)
                         .SetStatisticsEvent(statisticsEvent)
                         .SetThirdPartyId(thirdPartyId));
}

void AdsManager::ReloadAfterFailure(bool rewarded, std::string adid)
{
    // Queued even when already on the main thread, so the routine starts from Update and not
    // inside the SDK's callback.
    RunOnMainThread([this, rewarded, adid = std::move(adid)] { StartRoutine(IRetryLoad(rewarded, adid)); });
}

// The id is a by-value parameter so that the coroutine owns it during the wait; a reference could
// outlive its string. Should the new load fail as well, its event starts another round, so
// attempts go on until one loads.
engine::Routine AdsManager::IRetryLoad(bool rewarded, std::string adid)
{
    co_await engine::WaitRealSeconds(LOAD_RETRY_SECONDS);
    if (rewarded)
        LoadRAD(adid);
    else
        LoadIAD(adid);
}

engine::Routine AdsManager::AfterRADClosed()
{
    // The reward event may follow the close event, so the flag is read after the wait. A close at
    // 0 s with a reward at 0.1 s still ends in OnAdsFinish; with no reward by 0.25 s it ends in
    // OnAdsFail.
    co_await engine::WaitRealSeconds(REWARD_GRACE_SECONDS);
    DebugLog("AdsManager AfterRADClosed");
    if (NeedRewardWhenVideoClose)
        RunOnMainThread(this, "OnAdsFinish", [this] { OnAdsFinish(); });
    else
        RunOnMainThread(this, "OnAdsFail", [this] { OnAdsFail(); });
}

// Sorts an SDK event by format, then by type. It may run off the main thread, so it changes
// atomics directly and passes the other work through OnMain or RunOnMainThread.
void AdsManager::OnAdEvent(const AdEvent& e)
{
    const std::string& unit = e.adUnitId;
    // Takes its own copy of the unit id, since the event is a reference that need not last until
    // queued work runs.
    auto reloadNow = [this, unit](bool rewarded)
    { OnMain([this, unit, rewarded] { rewarded ? LoadRAD(unit) : LoadIAD(unit); }); };
    switch (e.format)
    {
    case AdFormat::Banner:
        switch (e.type)
        {
        case AdEventType::Clicked:
            DebugLog("AdsManager OnBannerAdClickedEvent");
            Report("f_ad_c", unit);
            break;
        case AdEventType::LoadFailed:
            DebugLog("AdsManager OnBannerAdLoadFailedEvent");
            break;
        case AdEventType::Loaded:
            DebugLog("AdsManager OnBannerAdLoadedEvent");
            // Opens the IsBADValid gate for SetBADVisiable.
            ++BADLoadedCount;
            Report("f_ad_f", unit);
            break;
        default:
            break;
        }
        break;
    case AdFormat::Interstitial:
        switch (e.type)
        {
        case AdEventType::Loaded:
            DebugLog("AdsManager OnInterstitialLoadedEvent");
            Report("f_ad_f", unit);
            break;
        case AdEventType::LoadFailed:
            DebugLog("AdsManager OnInterstitialLoadFailedEvent");
            ReloadAfterFailure(false, unit);
            break;
        case AdEventType::Hidden:
            DebugLog("AdsManager OnInterstitialHiddenEvent");
            reloadNow(false);
            // Closing is enough for an interstitial to finish. The callback goes through the
            // queue, so it runs in a later step of Update and outside this event.
            RunOnMainThread(this, "OnAdsFinish", [this] { OnAdsFinish(); });
            Report("f_ad_q", unit);
            ShowingIAD = false;
            break;
        case AdEventType::FailedToDisplay:
            DebugLog("AdsManager OnInterstitialAdFailedToDisplayEvent");
            reloadNow(false);
            // Runs the fail slot, which holds the finish callback when ShowIAD got no fail action.
            RunOnMainThread(this, "OnAdsFail", [this] { OnAdsFail(); });
            ShowingIAD = false;
            break;
        case AdEventType::Clicked:
            DebugLog("AdsManager OnInterstitialClickedEvent");
            Report("f_ad_c", unit);
            break;
        default:
            break;
        }
        break;
    case AdFormat::Rewarded:
        switch (e.type)
        {
        case AdEventType::Loaded:
            DebugLog("AdsManager OnRewardedAdLoadedEvent");
            Report("f_ad_f", unit);
            break;
        case AdEventType::LoadFailed:
            DebugLog("AdsManager OnRewardedAdLoadFailedEvent " + std::to_string(e.errorCode));
            ReloadAfterFailure(true, unit);
            break;
        case AdEventType::Displayed:
            DebugLog("AdsManager OnRewardedAdDisplayedEvent");
            break;
        case AdEventType::Clicked:
            DebugLog("AdsManager OnRewardedAdClickedEvent");
            Report("f_ad_c", unit);
            break;
        case AdEventType::Hidden:
            DebugLog("AdsManager OnRewardedAdHiddenEvent");
            reloadNow(true);
            // The outcome is not known yet, so the routine decides it after the grace time.
            // Starting it through the queue keeps StartRoutine on the main thread.
            RunOnMainThread([this] { StartRoutine(AfterRADClosed()); });
            Report("f_ad_q", unit);
            ShowingRAD = false;
            break;
        case AdEventType::RewardReceived:
            DebugLog("AdsManager OnRewardedAdReceivedRewardEvent");
            // Just a mark: the caller's callback waits for AfterRADClosed, so a reward event
            // during the video does not resume the game early.
            NeedRewardWhenVideoClose = true;
            break;
        case AdEventType::FailedToDisplay:
            DebugLog("AdsManager OnRewardedAdFailedToDisplayEvent " + std::to_string(e.errorCode));
            reloadNow(true);
            // Takes the same path as a close. ShowRAD cleared the reward mark, so without a reward
            // event this ends in OnAdsFail.
            RunOnMainThread([this] { StartRoutine(AfterRADClosed()); });
            ShowingRAD = false;
            break;
        }
        break;
    }
}

} // namespace GameSdk
