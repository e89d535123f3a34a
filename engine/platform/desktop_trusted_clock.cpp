/*
 * Tells UTC time from one wall clock reading at construction plus the steady time passed since, so
 * changing the system time afterwards does not move it. An adjustable offset in hours is added on
 * top.
 */
#include "engine/platform/desktop_trusted_clock.h"

#include "engine/core/debug_log.h"
#include "engine/sched/clock.h"

#include <cmath>
#include <string>

namespace engine
{
namespace
{
std::int64_t ToUtcTicks(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    // Ticks are 100 nanoseconds long, so one second after the epoch adds 10,000,000.
    return Clock::UNIX_EPOCH_TICKS + duration_cast<nanoseconds>(t.time_since_epoch()).count() / 100;
}
} // namespace

DesktopTrustedClock::DesktopTrustedClock(double offsetHours)
    : DesktopTrustedClock(offsetHours, Sources{[] { return std::chrono::system_clock::now(); },
                                               [] { return std::chrono::steady_clock::now(); }})
{
}

// The offset starts at zero, which is what remains if the given one is refused.
DesktopTrustedClock::DesktopTrustedClock(double offsetHours, Sources sources)
    : _sources(std::move(sources)), _wallAtStartTicks(ToUtcTicks(_sources.wall())),
      _steadyAtStart(_sources.steady()), _offsetHours(0.0)
{
    SetOffsetHours(offsetHours);
}

std::int64_t DesktopTrustedClock::UtcNowTicks() const
{
    using namespace std::chrono;
    const auto elapsed = duration_cast<nanoseconds>(_sources.steady() - _steadyAtStart).count() / 100;
    // Rounded to whole milliseconds first: 1.5 hours is 5,400,000 ms, or 54,000,000,000 ticks.
    const auto offset =
        static_cast<std::int64_t>(std::llround(_offsetHours.load() * 3600.0 * 1000.0)) * 10000;
    return _wallAtStartTicks + elapsed + offset;
}

void DesktopTrustedClock::SetOffsetHours(double hours)
{
    // Beyond a century either way the ticks leave the calendar's range; keep the clock as it was.
    if (!std::isfinite(hours) || std::fabs(hours) > MAX_OFFSET_HOURS)
    {
        DebugLog::LogError("trusted clock: offset of " + std::to_string(hours) + " hours refused");
        return;
    }
    _offsetHours.store(hours);
}

} // namespace engine
