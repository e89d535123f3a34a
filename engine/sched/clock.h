/** @file
 * Wall clocks: local and UTC time, and the 100-nanosecond ticks since 0001-01-01 that stored
 * times use. A process-wide offset shifts every wall clock (tests of day changes, QA).
 *
 * A run with a fixed frame step (`--fixed-dt`) has the wall clocks follow engine time: they
 * stand at the system's time of the moment they were switched over, truncated to a whole
 * second, and then move on with `Time::RealTime()`, so the waits measured on them (the first
 * interstitial's 180 s in whole seconds, daily checks) last the same number of frames however
 * fast the machine runs the frames and whenever the run started within its second.
 */
#pragma once

#include <chrono>
#include <cstdint>

namespace engine
{

/// A broken-down calendar time (proleptic Gregorian), as stored times are read back.
struct CivilTime
{
    int year = 1;
    int month = 1; ///< 1..12
    int day = 1;   ///< 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 1; ///< 0 = Sunday .. 6 = Saturday
    int dayOfYear = 1; ///< 1..366
};

class Clock
{
public:
    /// Ticks (100 ns) from 0001-01-01 00:00 to 1970-01-01 00:00.
    static constexpr std::int64_t UNIX_EPOCH_TICKS = 621355968000000000LL;
    static constexpr std::int64_t TICKS_PER_SECOND = 10000000LL;
    static constexpr std::int64_t TICKS_PER_DAY = 864000000000LL;

    /// Current UTC time as ticks since 0001-01-01.
    static std::int64_t UtcNowTicks();
    /// Current local time as ticks since 0001-01-01 (the local zone's offset applied).
    static std::int64_t NowTicks();
    /// Seconds since 1970-01-01 UTC.
    static std::int64_t UnixSeconds();
    static std::int64_t UnixMilliseconds();

    /// Local zone offset from UTC, in seconds, at the given UTC tick time.
    static std::int64_t LocalOffsetSeconds(std::int64_t utcTicks);

    static CivilTime ToCivil(std::int64_t ticks);
    static std::int64_t FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                  int millisecond = 0);
    /// Ticks at 00:00 of the day that `ticks` falls in.
    static std::int64_t DateOf(std::int64_t ticks) { return ticks - ticks % TICKS_PER_DAY; }

    /// Switches the wall clocks to engine time from now on (true), or back to the system's
    /// clock (false). Read from other threads, they see the last frame's engine time.
    static void FollowEngineTime(bool follow);
    static bool FollowsEngineTime();

    /// Shifts every wall clock by `seconds` (negative allowed).
    static void SetOffsetSeconds(std::int64_t seconds);
    static std::int64_t OffsetSeconds();
};

} // namespace engine
