/*
 * Simulates an ad network by turning calls into timed jobs and jobs into events. Main-thread calls
 * check their state and Post a job; Run on the worker, or RunDueJobs without threads, takes jobs
 * by due time, and Execute turns them into events or further jobs. Poll moves the raised events to
 * the main thread, where Apply updates the state before the listeners hear of them. The two sides
 * share the job list and the event queue, each under its own mutex, so unit, banner and show state
 * needs no lock. Loads fail until Initialize has been answered through Poll.
 */
#include "engine/platform/desktop_ad_network.h"

#include "engine/core/debug_log.h"
#include "engine/sched/time.h"
#include "engine/sched/worker_threads.h"

#include <algorithm>

namespace engine
{
namespace
{
using SteadyClock = std::chrono::steady_clock;

AdEvent MakeEvent(AdEventType type, AdFormat format, std::string adUnitId)
{
    AdEvent event;
    event.type = type;
    event.format = format;
    event.adUnitId = std::move(adUnitId);
    return event;
}

std::string Describe(AdFormat format, std::string_view adUnitId)
{
    return std::string(ToString(format)) + " \"" + std::string(adUnitId) + "\"";
}
} // namespace

double FullScreenAd::SecondsLeft(double now) const
{
    // A 30 s countdown opened at 100 has 18 s left at 112; at 135 the clamp gives 0 instead of -5,
    // and Finished turns true.
    return std::max(0.0, countdownSeconds - (now - openedRealTime));
}

DesktopAdNetwork::DesktopAdNetwork(AdSimulationSettings settings, std::optional<std::uint32_t> runSeed,
                                   AdClock clock)
    : _settings(std::move(settings)), _clock(clock)
{
    // The settings' seed wins over the run's, and a random one is drawn when neither is given.
    // Seed() reports the result, so the run can be repeated.
    if (_settings.seed)
        _seed = *_settings.seed;
    else if (runSeed)
        _seed = *runSeed;
    else
        _seed = std::random_device{}();
    // The source must be seeded and the failure codes filled in before the thread starts below, as
    // the worker uses both without a lock.
    _random.seed(_seed);
    // Execute picks an index from 0 to size() - 1, which would wrap round on an empty list.
    if (_settings.failureCodes.empty())
        _settings.failureCodes.push_back(AdError::NO_FILL);
    // Without threads (the browser) the main thread plays the network's side in `Poll`.
    if (WorkerThreadsAvailable())
        _worker = std::thread([this] { Run(); });
}

DesktopAdNetwork::~DesktopAdNetwork()
{
    {
        // Setting the flag under the lock keeps the worker from testing _stop, missing the notify
        // and then sleeping for good. Jobs still waiting are dropped.
        std::lock_guard lock(_jobMutex);
        _stop = true;
    }
    _jobCv.notify_all();
    if (_worker.joinable())
        _worker.join();
}

// --- Main thread: requests -------------------------------------------------------------------

void DesktopAdNetwork::SetSdkKey(std::string key)
{
    _sdkKey = std::move(key);
}

void DesktopAdNetwork::Initialize()
{
    if (_initStarted)
        return;
    if (_sdkKey.empty())
    {
        DebugLog::LogError("ads: no SDK key; the ad network is not initialised");
        return;
    }
    // Set after the key check, so a call refused for want of a key can be repeated once SetSdkKey
    // has given one.
    _initStarted = true;
    Post({JobKind::InitDone, AdFormat::Banner, {}, Now() + _settings.initSeconds});
}

void DesktopAdNetwork::Load(AdFormat format, std::string adUnitId)
{
    if (adUnitId.empty() || !_initialized)
    {
        // The code is chosen before the id is moved into the job. The refusal is a job too, so the
        // caller hears of it from a later Poll and not inside this call.
        const int code = adUnitId.empty() ? AdError::INVALID_AD_UNIT : AdError::NOT_INITIALIZED;
        Post({JobKind::Fail, format, std::move(adUnitId), Now(), 0, false, code});
        return;
    }
    UnitState& unit = _units[{format, adUnitId}];
    if (unit.loading)
        return; // the load under way answers this one too
    if (unit.ready)
    {
        // Already loaded: the network says so again.
        Post({JobKind::LoadOutcome, format, std::move(adUnitId), Now(), 0, true});
        return;
    }
    unit.loading = true;
    Post({JobKind::Load, format, std::move(adUnitId), Now()});
}

bool DesktopAdNetwork::IsReady(AdFormat format, std::string_view adUnitId) const
{
    auto it = _units.find({format, std::string(adUnitId)});
    return it != _units.end() && it->second.ready;
}

bool DesktopAdNetwork::IsInterstitialReady(std::string_view adUnitId) const
{
    return IsReady(AdFormat::Interstitial, adUnitId);
}

bool DesktopAdNetwork::IsRewardedReady(std::string_view adUnitId) const
{
    return IsReady(AdFormat::Rewarded, adUnitId);
}

void DesktopAdNetwork::Show(AdFormat format, std::string adUnitId)
{
    if (_fullScreenBusy || !IsReady(format, adUnitId))
    {
        const int code = _fullScreenBusy ? AdError::ALREADY_SHOWING : AdError::AD_NOT_READY;
        DebugLog::LogWarning("ads: cannot show " + Describe(format, adUnitId) +
                             (_fullScreenBusy ? ": another ad is on screen" : ": no ad loaded"));
        Post({JobKind::Fail, format, std::move(adUnitId), Now(), 0, true, code});
        return;
    }
    _units[{format, adUnitId}].ready = false; // a shown ad is used up
    // Set at the request and not at the Displayed event, so a second show before the next Poll is
    // refused as well.
    _fullScreenBusy = true;
    Post({JobKind::Show, format, std::move(adUnitId), Now()});
}

void DesktopAdNetwork::CreateBanner(std::string adUnitId, BannerPosition position)
{
    if (adUnitId.empty() || !_initialized)
    {
        const int code = adUnitId.empty() ? AdError::INVALID_AD_UNIT : AdError::NOT_INITIALIZED;
        Post({JobKind::Fail, AdFormat::Banner, std::move(adUnitId), Now(), 0, false, code});
        return;
    }
    auto [it, created] = _banners.try_emplace(adUnitId);
    it->second.position = position;
    if (!created)
        return; // a banner of that unit exists and keeps loading on its own
    _units[{AdFormat::Banner, adUnitId}].loading = true;
    Post({JobKind::Load, AdFormat::Banner, std::move(adUnitId), Now()});
}

void DesktopAdNetwork::ShowBanner(std::string_view adUnitId)
{
    auto it = _banners.find(adUnitId);
    if (it == _banners.end())
    {
        DebugLog::LogWarning("ads: no banner \"" + std::string(adUnitId) + "\" to show");
        return;
    }
    it->second.visible = true;
}

void DesktopAdNetwork::HideBanner(std::string_view adUnitId)
{
    if (auto it = _banners.find(adUnitId); it != _banners.end())
        it->second.visible = false;
}

std::vector<BannerView> DesktopAdNetwork::VisibleBanners() const
{
    std::vector<BannerView> out;
    // A failed refresh leaves loadedCount alone, so a banner that has loaded once stays drawable.
    for (const auto& [id, banner] : _banners)
        if (banner.visible && banner.loadedCount > 0)
            out.push_back({id, banner.position});
    return out;
}

bool DesktopAdNetwork::CloseShowing()
{
    if (!_showing)
        return false;
    // Whether the reward was earned is settled here, at the moment of closing, because the
    // countdown's start is lost with _showing and the job may run later. Interstitials never earn
    // one.
    const bool earned = _showing->format == AdFormat::Rewarded && _showing->Finished(Time::RealTime());
    DebugLog::Log("ads: " + Describe(_showing->format, _showing->adUnitId) + " closed" +
                  (earned ? " after its countdown" : ""));
    Post({JobKind::Close, _showing->format, _showing->adUnitId, Now(), 0, earned});
    // Cleared at once, so a second close finds nothing and posts no second Hidden. _fullScreenBusy
    // stays set until that event reaches Apply, and shows asked for in between are refused.
    _showing.reset();
    return true;
}

bool DesktopAdNetwork::ClickShowing()
{
    if (!_showing)
        return false;
    Post({JobKind::Click, _showing->format, _showing->adUnitId, Now()});
    return true;
}

bool DesktopAdNetwork::ClickBanner(std::string_view adUnitId)
{
    auto it = _banners.find(adUnitId);
    if (it == _banners.end() || !it->second.visible || it->second.loadedCount == 0)
        return false;
    Post({JobKind::Click, AdFormat::Banner, std::string(adUnitId), Now()});
    return true;
}

int DesktopAdNetwork::AddListener(Listener listener)
{
    const int id = _nextListenerId++;
    _listeners.emplace_back(id, std::move(listener));
    return id;
}

void DesktopAdNetwork::RemoveListener(int id)
{
    std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
}

// --- Main thread: delivery -------------------------------------------------------------------

void DesktopAdNetwork::Poll()
{
    if (!_worker.joinable())
        RunDueJobs();
    else if (_clock == AdClock::EngineTime)
    {
        // Let the worker run everything due by this frame's time, and wait until it has:
        // what it raises is then delivered below, in this frame, on every machine.
        std::unique_lock lock(_jobMutex);
        _engineNow = Time::RealTime();
        _polling = true;
        _jobCv.notify_all();
        _caughtUpCv.wait(lock,
                         [this]
                         {
                             // A running job has left the list but may still post another due in
                             // this same frame, such as a load outcome with no latency, so the
                             // list alone cannot tell.
                             if (_executing)
                                 return false;
                             auto next = NextJob();
                             return next == _jobs.end() || !IsDue(*next);
                         });
        _polling = false;
    }
    std::deque<Raised> raised;
    {
        std::lock_guard lock(_eventMutex);
        // Swapping the queue out lets the listeners run with no lock held, so they may call back
        // into Load or Show. Events raised from now on wait for the next Poll.
        raised.swap(_events);
    }
    for (const Raised& r : raised)
    {
        // State changes come before the listeners, so inside a Loaded callback the unit already
        // reads as ready, and inside Hidden a new show is no longer blocked by the old one.
        Apply(r);
        // Its event is a filler of type Loaded with an empty unit id, which listeners must not
        // see.
        if (r.note == Raised::Note::Initialized)
            continue;
        // Copy: a listener may add or remove listeners.
        auto listeners = _listeners;
        for (auto& [id, listener] : listeners)
        {
            // An exception must not end the loop: the remaining events have already left the queue
            // and would be lost, along with the other listeners' turns.
            try
            {
                listener(r.event);
            }
            catch (const std::exception& e)
            {
                DebugLog::LogError(std::string("ads: a listener of ") + ToString(r.event.type) +
                                   " threw: " + e.what());
            }
            catch (...)
            {
                DebugLog::LogError(std::string("ads: a listener of ") + ToString(r.event.type) + " threw");
            }
        }
    }
}

void DesktopAdNetwork::Apply(const Raised& raised)
{
    if (raised.note == Raised::Note::Initialized)
    {
        _initialized = true;
        return;
    }
    if (raised.note == Raised::Note::EndsShow)
        _fullScreenBusy = false;
    const AdEvent& event = raised.event;
    const UnitKey key{event.format, event.adUnitId};
    switch (event.type)
    {
    case AdEventType::Loaded:
        _units[key].loading = false;
        _units[key].ready = true;
        if (event.format == AdFormat::Banner)
            if (auto it = _banners.find(event.adUnitId); it != _banners.end())
                ++it->second.loadedCount;
        break;
    case AdEventType::LoadFailed:
        if (auto it = _units.find(key); it != _units.end())
            it->second.loading = false;
        break;
    case AdEventType::Displayed:
        _showing = FullScreenAd{event.format, event.adUnitId,
                                event.format == AdFormat::Rewarded ? _settings.rewardedSeconds
                                                                   : _settings.interstitialSeconds,
                                Time::RealTime()};
        break;
    // These carry no state of their own. The end of a show is told by the note above, since a
    // refused show also raises FailedToDisplay while another ad is still up.
    case AdEventType::Hidden:
    case AdEventType::FailedToDisplay:
    case AdEventType::Clicked:
    case AdEventType::RewardReceived:
        break;
    }
}

// --- Worker thread -----------------------------------------------------------------------------

void DesktopAdNetwork::Post(Job job)
{
    {
        std::lock_guard lock(_jobMutex);
        job.order = _nextJobOrder++;
        _jobs.push_back(std::move(job));
    }
    _jobCv.notify_all();
}

double DesktopAdNetwork::Now() const
{
    if (_clock == AdClock::EngineTime)
        return Time::RealTime();
    return std::chrono::duration<double>(SteadyClock::now() - _start).count();
}

std::vector<DesktopAdNetwork::Job>::iterator DesktopAdNetwork::NextJob()
{
    // Of jobs due at 2.0, 2.0 and 1.5 with orders 4, 5 and 6, the last runs first, then 4 before
    // 5. The iterator is good until the list changes, so callers erase through it before
    // unlocking.
    return std::min_element(_jobs.begin(), _jobs.end(),
                            [](const Job& a, const Job& b)
                            { return a.due != b.due ? a.due < b.due : a.order < b.order; });
}

bool DesktopAdNetwork::IsDue(const Job& job) const
{
    // On engine time the worker runs jobs only while a poll waits for it, so jobs posted from
    // both sides are numbered and run in the same order in every run.
    if (_clock == AdClock::EngineTime)
        return _polling && job.due <= _engineNow;
    return job.due <= Now();
}

void DesktopAdNetwork::Run()
{
    // The lock is held except during waits and Execute. Each turn picks the job afresh, because a
    // wake may bring an earlier job, a new frame time or the stop flag.
    std::unique_lock lock(_jobMutex);
    while (!_stop)
    {
        auto next = NextJob();
        if (next == _jobs.end() || !IsDue(*next))
        {
            _caughtUpCv.notify_all();
            if (next == _jobs.end() || _clock == AdClock::EngineTime)
                _jobCv.wait(lock);
            else
            {
                // A copy: the wait reads its deadline again after waking, when a job posted
                // meanwhile may have moved the list.
                const auto due = _start + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(next->due));
                _jobCv.wait_until(lock, due);
            }
            continue;
        }
        Job job = std::move(*next);
        _jobs.erase(next);
        _executing = true;
        // Execute runs unlocked because Post locks the same non-recursive mutex; _executing tells
        // a waiting Poll that a job is still out.
        lock.unlock();
        Execute(job);
        lock.lock();
        _executing = false;
    }
    _caughtUpCv.notify_all();
}

void DesktopAdNetwork::RunDueJobs()
{
    // The worker's loop without its waits: every job due by now (on engine time, by this
    // frame's time) in the order the worker takes them; a job may post one that is due at once.
    std::unique_lock lock(_jobMutex);
    _engineNow = Time::RealTime();
    _polling = true;
    for (;;)
    {
        auto next = NextJob();
        if (next == _jobs.end() || !IsDue(*next))
            break;
        Job job = std::move(*next);
        _jobs.erase(next);
        lock.unlock();
        Execute(job);
        lock.lock();
    }
    _polling = false;
}

double DesktopAdNetwork::Uniform(double lo, double hi)
{
    // An empty or reversed range gives lo and takes no draw, so a fixed latency leaves the random
    // sequence to the other choices.
    return lo >= hi ? lo : std::uniform_real_distribution<double>(lo, hi)(_random);
}

void DesktopAdNetwork::Execute(Job& job)
{
    AdEvent event = MakeEvent(AdEventType::Loaded, job.format, job.adUnitId);
    switch (job.kind)
    {
    case JobKind::InitDone:
        Raise(std::move(event), Raised::Note::Initialized);
        return;
    case JobKind::Load:
    {
        // Every random draw happens here, in the order the loads were asked for, so one seed
        // gives one sequence of outcomes whatever the machine's speed.
        const double latency = Uniform(_settings.latencyMinSeconds, _settings.latencyMaxSeconds);
        const bool filled = Uniform(0.0, 1.0) < _settings.fillRate;
        // Drawn even for a filled load, so the number of draws does not depend on the outcome and
        // later loads keep their values.
        const auto pick = static_cast<std::size_t>(
            std::uniform_int_distribution<std::size_t>(0, _settings.failureCodes.size() - 1)(_random));
        // Due times build on job.due and not on the present: a load due at 10.0 with 0.8 s latency
        // is answered at 10.8 even if the worker woke at 10.1.
        Post({JobKind::LoadOutcome, job.format, job.adUnitId, job.due + latency, 0, filled,
              filled ? 0 : _settings.failureCodes[pick]});
        return;
    }
    case JobKind::LoadOutcome:
        event.type = job.flag ? AdEventType::Loaded : AdEventType::LoadFailed;
        event.errorCode = job.code;
        Raise(std::move(event));
        // Applies after failures as well as fills, so a banner without an ad tries again at the
        // next refresh; at 0 or less the banner loads once.
        if (job.format == AdFormat::Banner && _settings.bannerRefreshSeconds > 0.0)
            Post({JobKind::Load, job.format, job.adUnitId, job.due + _settings.bannerRefreshSeconds});
        return;
    case JobKind::Show:
        if (Uniform(0.0, 1.0) < _settings.displayFailureRate)
        {
            event.type = AdEventType::FailedToDisplay;
            event.errorCode = _settings.displayFailureCode;
            Raise(std::move(event), Raised::Note::EndsShow);
            return;
        }
        event.type = AdEventType::Displayed;
        Raise(std::move(event));
        return;
    case JobKind::Close:
        if (job.flag)
        {
            AdEvent reward = MakeEvent(AdEventType::RewardReceived, job.format, job.adUnitId);
            reward.reward = _settings.reward;
            Raise(std::move(reward));
        }
        event.type = AdEventType::Hidden;
        Raise(std::move(event), Raised::Note::EndsShow);
        return;
    case JobKind::Click:
        event.type = AdEventType::Clicked;
        Raise(std::move(event));
        return;
    case JobKind::Fail:
        event.type = job.flag ? AdEventType::FailedToDisplay : AdEventType::LoadFailed;
        event.errorCode = job.code;
        // No EndsShow note here: a show refused with ALREADY_SHOWING must not free the screen that
        // another ad still holds.
        Raise(std::move(event));
        return;
    }
}

void DesktopAdNetwork::Raise(AdEvent event, Raised::Note note)
{
    event.raisedOn = std::this_thread::get_id();
    {
        std::lock_guard lock(_eventMutex);
        _events.push_back({std::move(event), note});
    }
    _eventCv.notify_all();
}

bool DesktopAdNetwork::WaitForEvents(std::chrono::milliseconds timeout)
{
    if (!_worker.joinable())
    {
        // No worker: the jobs due within the wait are run by this thread.
        const auto until = SteadyClock::now() + timeout;
        for (;;)
        {
            RunDueJobs();
            std::lock_guard lock(_eventMutex);
            if (!_events.empty() || SteadyClock::now() >= until)
                return !_events.empty();
        }
    }
    std::unique_lock lock(_eventMutex);
    // The test comes before the first wait, so events already queued return at once; they stay
    // there for Poll to deliver.
    return _eventCv.wait_for(lock, timeout, [this] { return !_events.empty(); });
}

} // namespace engine
