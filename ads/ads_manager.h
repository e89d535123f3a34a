/** @file
 * `AdsManager`: the wrapper of the ad mediation SDK (`engine::AdNetwork`) for the banner,
 * the interstitial and the rewarded video. It starts the SDK, holds each kind's set-up until
 * the SDK is initialised, keeps one ad of each kind loading or loaded (reload after every
 * close or display failure, retry 6 s of real time after a load failure), shows ads with one
 * pair of caller callbacks, reports every ad event as protocol 105 and counts shown ads.
 *
 * Threads: the SDK's events may arrive on any thread. The handlers then touch only atomic
 * flags and hand everything else (reports, reloads, the caller's callbacks) to the main
 * thread through `CallOnMainThreadActions`. That queue is swapped out under its lock once a
 * frame and run after the lock is released; work queued while it runs waits for the next
 * frame. Queued work with a key (an object and an operation) is queued once until it runs.
 */
#pragma once

#include "engine/core/component.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine
{
struct AdEvent;
}

namespace GameSdk
{

class AdsManager : public engine::Component
{
public:
    using Action = std::function<void()>;
    /// Work for the main thread; equal keys (same target, same operation) collapse.
    struct MainThreadAction
    {
        const void* target = nullptr;
        std::string operation; ///< empty: never equal to another
        Action run;
    };

    static constexpr const char* TAG = "AdsManager ";
    /// Real seconds between a failed load and its retry.
    static constexpr double LOAD_RETRY_SECONDS = 6.0;
    /// Real seconds a closed rewarded video waits for a late reward event.
    static constexpr double REWARD_GRACE_SECONDS = 0.25;

    /// On first use: the kept scene object "AdsManager" with this component.
    static AdsManager& Instance();
    static AdsManager* InstanceIfAny();

    AdsManager();

    Action OnAdsFinishAction;
    Action OnAdsFailAction;
    std::string BADID;
    bool BADVisiable = false;
    std::atomic<int> BADLoadedCount{0};
    std::string IADID;
    std::atomic<bool> ShowingIAD{false};
    std::string RADID;
    std::atomic<bool> ShowingRAD{false};
    std::atomic<bool> NeedRewardWhenVideoClose{false};

    void Init(const std::string& appid);
    void RunOnMaxSdkInitFinish(Action callback);
    void InitRAD(const std::string& adid);
    void InitIAD(const std::string& adid);
    void InitBAD(const std::string& adid);
    void LoadIAD(const std::string& adid);
    void LoadRAD(const std::string& adid);
    bool IsIADValid(const std::string& adid) const;
    bool IsRADValid(const std::string& adid) const;
    bool IsBADValid() const { return BADLoadedCount.load() > 0; }
    void ShowIAD(const std::string& adid, Action onAdsFinishAction, Action onAdsFailAction);
    void ShowRAD(const std::string& adid, Action onAdsFinishAction, Action onAdsFailAction);
    void SetBADVisiable(bool visiable);
    /// Any thread: queues `callback` for the main thread (never equal to other work).
    void RunOnMainThread(Action callback);
    /// Any thread: queues keyed work; while work of the same key waits, this adds nothing.
    void RunOnMainThread(const void* target, std::string operation, Action callback);
    void OnAdsFinish();
    void OnAdsFail();
    void Protocol105(const std::string& statisticsEvent, const std::string& thirdPartyId);

    /// Work waiting for the main thread (tests).
    std::size_t PendingMainThreadCount() const;
    bool IsInitStarted() const { return _listenerId != 0; }

protected:
    void Update(float dt) override;
    void OnDestroy() override;

private:
    void OnAdEvent(const engine::AdEvent& e);
    /// Runs `work` now on the main thread, else hands it over.
    void OnMain(Action work);
    void Report(const std::string& statisticsEvent, const std::string& thirdPartyId);
    void ReloadAfterFailure(bool rewarded, std::string adid);
    engine::Routine CheckMaxSdkInitStatus();
    engine::Routine IRetryLoad(bool rewarded, std::string adid);
    engine::Routine AfterRADClosed();
    static void RunGuarded(const char* what, const Action& action);

    mutable std::mutex _mainThreadLock;
    std::vector<MainThreadAction> CallOnMainThreadActions;
    std::vector<Action> OnMaxSdkInitFinishActions;
    std::thread::id _mainThread;
    int _listenerId = 0;

    static inline engine::Handle<AdsManager> s_instance;
};

} // namespace GameSdk
