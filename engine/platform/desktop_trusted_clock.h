/** @file
 * `DesktopTrustedClock`: the wall clock read once, when the clock is made, plus the monotonic
 * time since. Setting the system clock during a run changes nothing here; only a restart
 * picks up a new wall clock (the phone back-end asks the system for its boot-time clock).
 */
#pragma once

#include "engine/platform/trusted_clock.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace engine
{

class DesktopTrustedClock final : public TrustedClock
{
public:
    /// Where the clock reads the two system clocks; tests pass their own.
    struct Sources
    {
        std::function<std::chrono::system_clock::time_point()> wall;
        std::function<std::chrono::steady_clock::time_point()> steady;
    };

    /// Largest offset either way (hours): a century.
    static constexpr double MAX_OFFSET_HOURS = 24.0 * 366.0 * 100.0;

    explicit DesktopTrustedClock(double offsetHours = 0.0);
    DesktopTrustedClock(double offsetHours, Sources sources);

    std::int64_t UtcNowTicks() const override;
    /// Refuses (logs, keeps the old offset) a value that is not finite or beyond a century.
    void SetOffsetHours(double hours) override;
    double OffsetHours() const override { return _offsetHours.load(); }

private:
    Sources _sources;
    /// UTC ticks of the wall clock when this clock was made.
    std::int64_t _wallAtStartTicks;
    std::chrono::steady_clock::time_point _steadyAtStart;
    std::atomic<double> _offsetHours;
};

} // namespace engine
