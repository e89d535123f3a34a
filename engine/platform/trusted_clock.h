/** @file
 * `TrustedClock`: the clock-change-resistant time source. Daily rules (a new day after 22
 * hours, payout waits) read the time here instead of the device clock, so a player who sets
 * the phone's clock forward gains nothing.
 *
 * The answers use the same units as `Clock` (engine/sched/clock.h): ticks of 100 ns since
 * 0001-01-01, local or UTC. An offset in hours shifts this clock alone (tests and QA of day
 * changes, `--clock-offset-hours`).
 */
#pragma once

#include <cstdint>

namespace engine
{

class TrustedClock
{
public:
    virtual ~TrustedClock() = default;

    /// Current UTC time as ticks since 0001-01-01, the offset included.
    virtual std::int64_t UtcNowTicks() const = 0;
    /// Shifts this clock by `hours` (fractions and negative values allowed), from now on.
    virtual void SetOffsetHours(double hours) = 0;
    virtual double OffsetHours() const = 0;

    /// Current local time as ticks since 0001-01-01 (the local zone's rules at that moment).
    std::int64_t NowTicks() const;
    /// Seconds since 1970-01-01 UTC.
    std::int64_t UnixSeconds() const;
    std::int64_t UnixMilliseconds() const;
};

} // namespace engine
