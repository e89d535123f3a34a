/*
 * Produces the wall-clock time in 100 ns ticks and converts ticks to and from calendar dates. Each
 * reading of the current time starts from one base, either the system clock or a stored epoch plus
 * the engine's real time, and adds the shared offset; local and Unix readings are derived from
 * that sum. The shared state is held in separate atomics, so readers take no lock. The calendar
 * conversions use none of it and are plain arithmetic on their arguments.
 */
#include "engine/sched/clock.h"

#include "engine/sched/time.h"

#include <atomic>
#include <cmath>
#include <ctime>

namespace engine
{
namespace
{
std::atomic<std::int64_t> g_offsetSeconds{0};
std::atomic<bool> g_followEngine{false};
/// System UTC ticks less the engine's real time, when the clocks were switched to engine time.
std::atomic<std::int64_t> g_engineEpochTicks{0};

std::int64_t SystemTicks()
{
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return Clock::UNIX_EPOCH_TICKS + since / 100;
}

std::int64_t EngineTicks()
{
    return std::llround(Time::RealTime() * static_cast<double>(Clock::TICKS_PER_SECOND));
}

// The offset is added at read time and is not part of the stored epoch, so setting it before or
// after the switch to engine time shifts the clocks by the same amount.
std::int64_t SystemUtcTicks()
{
    const std::int64_t base =
        g_followEngine.load() ? g_engineEpochTicks.load() + EngineTicks() : SystemTicks();
    return base + g_offsetSeconds.load() * Clock::TICKS_PER_SECOND;
}

// Days from 0001-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm, shifted).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from 1 March, which puts a leap day at the end of its year. For 1970-01-01
    // this gives year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468
    // is 0, the Unix epoch.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t daysFromUnix = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return daysFromUnix + Clock::UNIX_EPOCH_TICKS / Clock::TICKS_PER_DAY;
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
} // namespace

std::int64_t Clock::UtcNowTicks()
{
    return SystemUtcTicks();
}

std::int64_t Clock::NowTicks()
{
    const std::int64_t utc = SystemUtcTicks();
    // The zone offset is looked up for the shifted instant, so a clock moved across a
    // daylight-saving change gets the offset of the date it shows.
    return utc + LocalOffsetSeconds(utc) * TICKS_PER_SECOND;
}

std::int64_t Clock::UnixSeconds()
{
    return (SystemUtcTicks() - UNIX_EPOCH_TICKS) / TICKS_PER_SECOND;
}

std::int64_t Clock::UnixMilliseconds()
{
    return (SystemUtcTicks() - UNIX_EPOCH_TICKS) / 10000;
}

std::int64_t Clock::LocalOffsetSeconds(std::int64_t utcTicks)
{
    const std::time_t t = static_cast<std::time_t>((utcTicks - UNIX_EPOCH_TICKS) / TICKS_PER_SECOND);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

CivilTime Clock::ToCivil(std::int64_t ticks)
{
    const std::int64_t days = ticks / TICKS_PER_DAY;
    std::int64_t rest = ticks % TICKS_PER_DAY;
    // Back to days since 1970-01-01, then the inverse of DaysFromCivil.
    std::int64_t z = days - UNIX_EPOCH_TICKS / TICKS_PER_DAY + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp is the month counted from March as 0. Tick 0 gives z 306, so doy is 306, mp 10, d 1 and m
    // 1, and the year goes up by one for January: 0001-01-01.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);

    CivilTime c;
    c.year = static_cast<int>(y);
    c.month = static_cast<int>(m);
    c.day = static_cast<int>(d);
    c.hour = static_cast<int>(rest / (3600 * TICKS_PER_SECOND));
    rest %= 3600 * TICKS_PER_SECOND;
    c.minute = static_cast<int>(rest / (60 * TICKS_PER_SECOND));
    rest %= 60 * TICKS_PER_SECOND;
    c.second = static_cast<int>(rest / TICKS_PER_SECOND);
    c.millisecond = static_cast<int>((rest % TICKS_PER_SECOND) / 10000);
    c.dayOfWeek = static_cast<int>((days + 1) % 7); // 0001-01-01 was a Monday
    static const int cumulative[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    c.dayOfYear = cumulative[c.month - 1] + c.day + (c.month > 2 && IsLeap(c.year) ? 1 : 0);
    return c;
}

std::int64_t Clock::FromCivil(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The time fields are summed without range checks, so hour 24 lands on the next day's
    // midnight.
    return days * TICKS_PER_DAY +
           (static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second) * TICKS_PER_SECOND +
           static_cast<std::int64_t>(millisecond) * 10000;
}

void Clock::FollowEngineTime(bool follow)
{
    // From the system's time truncated to a whole second: rules that compare whole seconds
    // (the first interstitial's 180 s) then fall on the same frame in every run, whatever
    // fraction of a second the run started at.
    if (follow)
        g_engineEpochTicks.store(SystemTicks() / Clock::TICKS_PER_SECOND * Clock::TICKS_PER_SECOND -
                                 EngineTicks());
    // Stored after the epoch, so a reader that sees the flag set also finds its epoch.
    g_followEngine.store(follow);
}

bool Clock::FollowsEngineTime()
{
    return g_followEngine.load();
}

void Clock::SetOffsetSeconds(std::int64_t seconds)
{
    g_offsetSeconds.store(seconds);
}

std::int64_t Clock::OffsetSeconds()
{
    return g_offsetSeconds.load();
}

} // namespace engine
