/** @file
 * The trusted clock against system clocks that the test moves by hand: the wall clock is
 * read once, so changing it during a run changes nothing; the monotonic clock drives it.
 */
#include "engine/core/debug_log.h"
#include "engine/platform/desktop_trusted_clock.h"
#include "engine/sched/clock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <limits>

namespace
{
using namespace std::chrono;
using engine::Clock;
using engine::DesktopTrustedClock;

/// Two system clocks the test sets: the wall clock (which a player may change) and the
/// monotonic clock (which only runs forward).
struct FakeClocks
{
    system_clock::time_point wall = system_clock::time_point{} + hours(24 * 365 * 55); // mid-2024
    steady_clock::time_point steady = steady_clock::time_point{} + hours(5);

    DesktopTrustedClock::Sources Sources()
    {
        return {[this] { return wall; }, [this] { return steady; }};
    }
    void Run(nanoseconds d)
    {
        wall += duration_cast<system_clock::duration>(d);
        steady += d;
    }
};

std::int64_t Ticks(system_clock::time_point t)
{
    return Clock::UNIX_EPOCH_TICKS + duration_cast<nanoseconds>(t.time_since_epoch()).count() / 100;
}

TEST(TrustedClock, StartsAtTheWallClockAndRunsWithTheMonotonicClock)
{
    FakeClocks clocks;
    const std::int64_t start = Ticks(clocks.wall);
    DesktopTrustedClock clock(0.0, clocks.Sources());
    EXPECT_EQ(clock.UtcNowTicks(), start);

    clocks.Run(seconds(90) + milliseconds(250));
    EXPECT_EQ(clock.UtcNowTicks(), start + 902500000LL);
    EXPECT_EQ(clock.UnixSeconds(), (start - Clock::UNIX_EPOCH_TICKS) / Clock::TICKS_PER_SECOND + 90);
    EXPECT_EQ(clock.UnixMilliseconds(), (start - Clock::UNIX_EPOCH_TICKS) / 10000 + 90250);
}

TEST(TrustedClock, ChangingTheSystemClockDuringARunChangesNothing)
{
    struct Jump
    {
        const char* what;
        hours wallChange;
    };
    for (const Jump& j : {Jump{"a day forward", hours(24)}, Jump{"22 hours forward", hours(22)},
                          Jump{"a year back", hours(-24 * 365)}, Jump{"three days back", hours(-72)}})
    {
        SCOPED_TRACE(j.what);
        FakeClocks clocks;
        DesktopTrustedClock clock(0.0, clocks.Sources());
        const std::int64_t before = clock.UtcNowTicks();

        clocks.wall += j.wallChange; // the player sets the device clock
        clocks.steady += minutes(10);
        EXPECT_EQ(clock.UtcNowTicks() - before, 10 * 60 * Clock::TICKS_PER_SECOND);
    }
}

TEST(TrustedClock, OffsetHoursShiftThisClockOnly)
{
    FakeClocks clocks;
    DesktopTrustedClock clock(22.0, clocks.Sources());
    const std::int64_t start = Ticks(clocks.wall);
    EXPECT_EQ(clock.UtcNowTicks(), start + 22 * 3600 * Clock::TICKS_PER_SECOND);
    EXPECT_EQ(Clock::OffsetSeconds(), 0) << "the engine's wall clocks are left alone";

    clock.SetOffsetHours(-1.5);
    EXPECT_DOUBLE_EQ(clock.OffsetHours(), -1.5);
    EXPECT_EQ(clock.UtcNowTicks(), start - 5400 * Clock::TICKS_PER_SECOND);
}

TEST(TrustedClock, RefusesOffsetsOutsideTheCalendar)
{
    FakeClocks clocks;
    DesktopTrustedClock clock(3.0, clocks.Sources());
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e9,
                       -DesktopTrustedClock::MAX_OFFSET_HOURS - 1.0})
    {
        engine::LogCapture log;
        clock.SetOffsetHours(bad);
        EXPECT_DOUBLE_EQ(clock.OffsetHours(), 3.0);
        EXPECT_EQ(log.Count(engine::LogChannel::Error), 1);
    }
}

TEST(TrustedClock, LocalTimeAppliesTheZoneOfThatMoment)
{
    FakeClocks clocks;
    DesktopTrustedClock clock(0.0, clocks.Sources());
    const std::int64_t utc = clock.UtcNowTicks();
    EXPECT_EQ(clock.NowTicks(), utc + Clock::LocalOffsetSeconds(utc) * Clock::TICKS_PER_SECOND);
}

TEST(TrustedClock, DesktopClockStartsNearTheSystemClock)
{
    // The real sources: read once at construction, so the two agree to within the few
    // milliseconds between the reads (a generous second here).
    const std::int64_t before = Ticks(system_clock::now());
    DesktopTrustedClock clock;
    const std::int64_t diff = clock.UtcNowTicks() - before;
    EXPECT_GE(diff, 0);
    EXPECT_LT(diff, Clock::TICKS_PER_SECOND);
}

} // namespace
