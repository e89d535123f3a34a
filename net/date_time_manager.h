/** @file
 * `DateTimeManager`: a UTC clock the user cannot move backwards by changing the device clock.
 *
 * At start it asks two time services at once (a world-time API answering {"unixtime": ...}
 * and a world-clock API answering {"currentDateTime": "yyyy-MM-ddTHH:mmZ"}), takes the first
 * good answer and counts on with the engine's real-time clock. With both failing it uses the
 * device's UTC time. Every time it produces is at least the largest one it ever produced,
 * which is stored ("last_utc_time", seconds since 1970 as decimal text); listeners hear the
 * fetched time (ticks of 100 ns since 0001-01-01, UTC) through the event "time_fetched".
 *
 * The service URLs are settings; only those hosts are asked. Main thread only.
 */
#pragma once

#include "foundation/event_dispatcher.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine
{
class SceneObject;
}

namespace net
{

class DateTimeManager
{
public:
    static constexpr const char* EVENT_TIME_FETCHED = "time_fetched";
    static constexpr const char* KEY_LAST_UTC_TIME = "last_utc_time";
    static constexpr int SERVER_TIMEOUT = 5; ///< seconds
    /// Bytes of a time service's answer taken: the answers are a few hundred bytes.
    static constexpr std::uint64_t TIME_ANSWER_MAX_BYTES = 16 * 1024;
    static constexpr const char* WORLD_TIME_PATH = "/api/timezone/Etc/GMT";
    static constexpr const char* WORLD_CLOCK_PATH = "/api/json/utc/now";
    /// Placeholder hosts of the two services (settings; a build or the app sets the real ones).
    static inline std::string WORLD_TIME_API = std::string("https://worldtime.invalid") + WORLD_TIME_PATH;
    static inline std::string WORLD_CLOCK_API = std::string("https://worldclock.invalid") + WORLD_CLOCK_PATH;
    static inline bool SERVER_ENABLE = true;
    static inline bool sDbg = false;
    /// 1970-01-01 00:00:00 and the smallest date, as ticks.
    static constexpr std::int64_t UTC_START = 621355968000000000LL;
    static constexpr std::int64_t ZERO_TIME = 0;
    /// 9999-12-31 23:59:59 UTC in seconds since 1970: the last second a date can hold. A time
    /// beyond it is a failed answer (its ticks would overflow), and a stored one is unreadable.
    static constexpr std::int64_t MAX_UNIX_TIME = 253402300799LL;

    using TimeFetchedEvent = foundation::EventDispatcher<std::int64_t>;

    /// The single instance, made (and started) on first use.
    static DateTimeManager& Instance();
    /// Drops the instance (a new app run in the same process).
    static void ResetForNewRun();

    bool IsTimeFetched() const { return mUnixTime > 0; }
    /// A time service answered (the time is not the device's fallback).
    bool IsServerTime() const { return mServerUnixTime > 0; }
    /// `ZERO_TIME` unless a time service answered; then ticks of its answer as given (before
    /// the guard, which a device clock once set ahead could have raised) plus real time since.
    std::int64_t GetServerUniversalTime() const;
    /// 0 before a time is fetched; then the fetched seconds plus whole real seconds since.
    std::int64_t GetUtcSeconds() const;
    /// `ZERO_TIME` before a time is fetched; then ticks of the fetched time plus real time since.
    std::int64_t GetUniversalTime() const;
    /// The device's UTC time in whole seconds since 1970, through the guard.
    std::int64_t GetLocalUtcTime();
    /// The guard: at least the running estimate and the stored last time; stores a larger one.
    std::int64_t LimitUtcTime(std::int64_t unixTime);
    /// `callback` hears the fetched UTC time (ticks) while `owner` lives.
    void AddOnTimeFetchedListener(engine::SceneObject* owner, TimeFetchedEvent::Func callback);

    void FetchTimeFromWorldTimeApi();
    void FetchTimeFromWorldClockApi();
    void OnTimeFetched(std::int64_t unixTime);
    int OutstandingRequests() const { return mServerVisitCount; }

    // Answer readers, public for the fuzz target and the tests. 0 means a failed answer.
    static std::int64_t ReadWorldTimeAnswer(const std::optional<std::string>& text);
    static std::int64_t ReadWorldClockAnswer(const std::optional<std::string>& text);

    /// A date from a decimal tick count (0 ticks when it is not a number).
    static std::int64_t FromTickString(const std::string& s);
    /// True when `baseTime` has no ticks, else whether baseTime + days is earlier than curTime.
    static bool IsExpired(std::int64_t baseTime, std::int64_t curTime, double days);

private:
    DateTimeManager() = default;
    void Init();

    std::int64_t mUnixTime = 0;
    std::int64_t mUtcTime = ZERO_TIME;
    double mStartUpSeconds = 0.0;
    /// The service's answer in seconds since 1970, 0 when the time came from the device.
    std::int64_t mServerUnixTime = 0;
    /// Set while the device's time is handed to `OnTimeFetched` (no service answered).
    bool mUsingDeviceTime = false;
    int mServerVisitCount = 0;
    foundation::EventDispatcher<>::Func mOnClear;

    static std::unique_ptr<DateTimeManager>& sInstance();
};

} // namespace net
