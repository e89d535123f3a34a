/** @file
 * The wall clocks following engine time, as a run with a fixed frame step has them: they
 * stand still between frames and move by exactly the frames' seconds, however long the
 * frames took; switched back, they read the system's clock again.
 */
#include "engine/core/engine.h"
#include "engine/sched/clock.h"
#include "engine/sched/time.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
using namespace engine;

std::int64_t SystemUtcTicks()
{
    using namespace std::chrono;
    return Clock::UNIX_EPOCH_TICKS +
           duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

TEST(Clock, FollowingEngineTimeMovesOnlyWithTheFrames)
{
    Engine engine;
    Clock::FollowEngineTime(true);
    ASSERT_TRUE(Clock::FollowsEngineTime());
    const std::int64_t start = Clock::UtcNowTicks();
    EXPECT_LT(std::llabs(start - SystemUtcTicks()), 60 * Clock::TICKS_PER_SECOND)
        << "starts at the system's time";
    EXPECT_EQ(start % Clock::TICKS_PER_SECOND, 0)
        << "on a whole second, so that whole-second rules fall on the same frame in every run";

    // Ten minutes of frames: the clocks move by ten minutes, whatever the wall clock did.
    engine.StepFrames(36000);
    const double seconds = Time::RealTime();
    EXPECT_NEAR(static_cast<double>(Clock::UtcNowTicks() - start) / Clock::TICKS_PER_SECOND, seconds, 1e-3);
    EXPECT_NEAR(static_cast<double>(Clock::UnixMilliseconds()) / 1000.0,
                static_cast<double>(start - Clock::UNIX_EPOCH_TICKS) / Clock::TICKS_PER_SECOND + seconds,
                2e-3);
    const std::int64_t between = Clock::UtcNowTicks();
    EXPECT_EQ(Clock::UtcNowTicks(), between) << "no frame, no time";

    // The offset still shifts them.
    Clock::SetOffsetSeconds(3600);
    EXPECT_EQ(Clock::UtcNowTicks() - between, 3600 * Clock::TICKS_PER_SECOND);
    Clock::SetOffsetSeconds(0);

    Clock::FollowEngineTime(false);
    EXPECT_FALSE(Clock::FollowsEngineTime());
    EXPECT_LT(std::llabs(Clock::UtcNowTicks() - SystemUtcTicks()), Clock::TICKS_PER_SECOND)
        << "the system's clock again";
}

} // namespace
