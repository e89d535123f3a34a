/** @file
 * `DesktopAdNetwork`: a local simulated ad network. A worker thread of its own plays the
 * network's side: it waits out the initialisation and load latencies, decides fill and
 * failures with a seeded random source, and raises every event; the events queue under a
 * lock until the main thread's `Poll` hands them to the listeners.
 *
 * A shown ad is a full-screen placeholder in the game window (`FullScreenAd`, drawn by
 * ad_placeholder.cpp) with a countdown in real time and a close button. Closing it (the
 * button or the back key) raises hidden, and for a rewarded video whose countdown finished,
 * reward received first. A loaded banner shows as a strip at the bottom centre while the
 * game asks for it.
 *
 * The network's waits run on one of two clocks (`AdClock`). On real time the worker sleeps
 * until each job is due, as a phone's SDK answers whenever its network does. On engine time
 * (runs with a fixed frame step) a job is due at an engine `Time::RealTime()`: each `Poll`
 * lets the worker catch up to the frame's time and waits until it has raised everything due,
 * so a seeded run sees every load, show and close in the same frame however busy the machine.
 */
#pragma once

#include "engine/platform/ad_network.h"
#include "engine/platform/ad_simulation_settings.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace engine
{

/// The clock that the simulated network's latencies and delays run on.
enum class AdClock
{
    RealTime,   ///< the machine's steady clock: answers come whenever the worker wakes
    EngineTime, ///< the engine's real time, caught up once per frame in `Poll`
};

/// The full-screen ad on screen.
struct FullScreenAd
{
    AdFormat format;
    std::string adUnitId;
    double countdownSeconds; ///< the whole countdown
    double openedRealTime;   ///< `Time::RealTime()` when it appeared

    /// Real seconds left of the countdown at `now`, never below 0.
    double SecondsLeft(double now) const;
    bool Finished(double now) const { return SecondsLeft(now) <= 0.0; }
};

/// A banner as the game window shows it.
struct BannerView
{
    std::string adUnitId;
    BannerPosition position;
};

class DesktopAdNetwork final : public AdNetwork
{
public:
    /// `runSeed`: the run's seed (`--seed`), used when the settings name none.
    explicit DesktopAdNetwork(AdSimulationSettings settings = {}, std::optional<std::uint32_t> runSeed = {},
                              AdClock clock = AdClock::RealTime);
    ~DesktopAdNetwork() override;
    DesktopAdNetwork(const DesktopAdNetwork&) = delete;
    DesktopAdNetwork& operator=(const DesktopAdNetwork&) = delete;

    void SetSdkKey(std::string key) override;
    void Initialize() override;
    bool IsInitialized() const override { return _initialized; }

    void CreateBanner(std::string adUnitId, BannerPosition position) override;
    void ShowBanner(std::string_view adUnitId) override;
    void HideBanner(std::string_view adUnitId) override;

    void LoadInterstitial(std::string adUnitId) override
    {
        Load(AdFormat::Interstitial, std::move(adUnitId));
    }
    bool IsInterstitialReady(std::string_view adUnitId) const override;
    void ShowInterstitial(std::string adUnitId) override
    {
        Show(AdFormat::Interstitial, std::move(adUnitId));
    }

    void LoadRewarded(std::string adUnitId) override { Load(AdFormat::Rewarded, std::move(adUnitId)); }
    bool IsRewardedReady(std::string_view adUnitId) const override;
    void ShowRewarded(std::string adUnitId) override { Show(AdFormat::Rewarded, std::move(adUnitId)); }

    int AddListener(Listener listener) override;
    void RemoveListener(int id) override;

    void Poll() override;

    // --- The placeholder's controls (main thread) ---
    /// The full-screen ad on screen, if any.
    const std::optional<FullScreenAd>& Showing() const { return _showing; }
    /// The close button or the back key: closes the full-screen ad. False when none shows.
    bool CloseShowing();
    /// A click on the full-screen ad (outside its close button).
    bool ClickShowing();
    /// A click on a visible banner.
    bool ClickBanner(std::string_view adUnitId);
    /// Banners loaded and asked for, to draw.
    std::vector<BannerView> VisibleBanners() const;

    // --- For tests and tools ---
    /// Blocks up to `timeout` until the worker has raised an event not yet polled; true when
    /// there is one. The frame loop never calls it.
    bool WaitForEvents(std::chrono::milliseconds timeout);
    std::thread::id WorkerThreadId() const { return _worker.get_id(); }
    const AdSimulationSettings& Settings() const { return _settings; }
    /// The seed the random choices use.
    std::uint32_t Seed() const { return _seed; }
    AdClock Clock() const { return _clock; }

private:
    enum class JobKind
    {
        InitDone,
        Load,
        LoadOutcome,
        Show,
        Close,
        Click,
        Fail,
    };
    struct Job
    {
        JobKind kind;
        AdFormat format;
        std::string adUnitId;
        double due = 0.0; ///< seconds on the network's clock (`Now`)
        std::uint64_t order = 0;
        bool flag = false; ///< LoadOutcome: filled; Close: the reward was earned
        int code = 0;      ///< LoadOutcome and Fail: the error code
    };
    struct UnitState
    {
        bool loading = false;
        bool ready = false;
    };
    struct BannerState
    {
        BannerPosition position = BannerPosition::BottomCenter;
        bool visible = false;
        int loadedCount = 0;
    };
    using UnitKey = std::pair<AdFormat, std::string>;
    /// What the worker raised, with what the main thread's state learns from it.
    struct Raised
    {
        enum class Note
        {
            None,
            Initialized, ///< not an ad event: the SDK finished initialising
            EndsShow,    ///< the full-screen ad asked for is over (closed or failed)
        };
        AdEvent event;
        Note note = Note::None;
    };

    void Load(AdFormat format, std::string adUnitId);
    void Show(AdFormat format, std::string adUnitId);
    bool IsReady(AdFormat format, std::string_view adUnitId) const;

    // Worker side.
    void Post(Job job);
    /// Seconds on the network's clock: since construction (real time) or the engine's real
    /// time (engine time; main thread, or the worker through `_engineNow`).
    double Now() const;
    /// The job due first, or `_jobs.end()`; under `_jobMutex`.
    std::vector<Job>::iterator NextJob();
    bool IsDue(const Job& job) const;
    void Run();
    /// The main thread's path without threads: runs every job that is due.
    void RunDueJobs();
    void Execute(Job& job);
    void Raise(AdEvent event, Raised::Note note = Raised::Note::None);
    double Uniform(double lo, double hi);

    // Main-thread side.
    void Apply(const Raised& raised);

    AdSimulationSettings _settings;
    std::uint32_t _seed;
    AdClock _clock;
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();

    // Main-thread state.
    std::string _sdkKey;
    bool _initStarted = false;
    bool _initialized = false;
    std::map<UnitKey, UnitState> _units;
    std::map<std::string, BannerState, std::less<>> _banners;
    /// A full-screen show was asked for and its ad has not closed or failed yet.
    bool _fullScreenBusy = false;
    std::optional<FullScreenAd> _showing;
    std::vector<std::pair<int, Listener>> _listeners;
    int _nextListenerId = 1;

    // Jobs for the worker, under `_jobMutex`.
    std::mutex _jobMutex;
    std::condition_variable _jobCv;
    std::vector<Job> _jobs;
    std::uint64_t _nextJobOrder = 0;
    bool _stop = false;
    /// Engine time: the frame time the worker may run jobs up to, while `_polling`.
    double _engineNow = 0.0;
    bool _polling = false;
    /// The worker is running a job outside the lock.
    bool _executing = false;
    /// Engine time: the worker has no job due and runs none (the poll waits for this).
    std::condition_variable _caughtUpCv;
    /// The worker's own random source (touched only on the worker thread).
    std::mt19937 _random;

    // Raised events, under `_eventMutex`.
    std::mutex _eventMutex;
    std::condition_variable _eventCv;
    std::deque<Raised> _events;

    std::thread _worker;
};

} // namespace engine
