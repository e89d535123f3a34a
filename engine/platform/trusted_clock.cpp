/*
 * Derives local and Unix times from the one virtual UTC reading, so a shift in that reading
 * reaches all three results.
 */
#include "engine/platform/trusted_clock.h"

#include "engine/sched/clock.h"

namespace engine
{

std::int64_t TrustedClock::NowTicks() const
{
    const std::int64_t utc = UtcNowTicks();
    return utc + Clock::LocalOffsetSeconds(utc) * Clock::TICKS_PER_SECOND;
}

std::int64_t TrustedClock::UnixSeconds() const
{
    return (UtcNowTicks() - Clock::UNIX_EPOCH_TICKS) / Clock::TICKS_PER_SECOND;
}

std::int64_t TrustedClock::UnixMilliseconds() const
{
    // 10000 ticks of 100 ns make one millisecond.
    return (UtcNowTicks() - Clock::UNIX_EPOCH_TICKS) / 10000;
}

} // namespace engine
