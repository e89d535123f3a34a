/*
 * Checks the conversion of tick counts to Unix milliseconds and to Beijing clock text.
 */
#include "engine/sched/clock.h"
#include "foundation/time_utils.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace
{
TEST(TimeUtils, TimestampRoundsHalvesToEven)
{
    struct Case
    {
        std::int64_t ticks;
        std::int64_t ms;
    };
    // A millisecond has 10,000 ticks: 15000 is 1.5 and goes to the even 2, 25000 is 2.5 and also
    // goes to 2, and one tick more gives 3.
    for (const Case& c :
         {Case{0, 0}, {14999, 1}, {15000, 2}, {25000, 2}, {25001, 3}, {35000, 4}, {-15000, -2}})
    {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(TimeUtils::GetTimestamp(TimeUtils::ZeroTime + c.ticks), c.ms);
    }
    EXPECT_EQ(TimeUtils::GetTimestamp(engine::Clock::FromCivil(2024, 3, 1, 12, 0, 0)), 1709294400000);
    // The two clock readings happen at different moments, hence the tolerance of one second.
    EXPECT_NEAR(static_cast<double>(TimeUtils::GetTimestamp()),
                static_cast<double>(engine::Clock::UnixMilliseconds()), 1000.0);
}

TEST(TimeUtils, BeijingTimeIsUtcPlusEight)
{
    EXPECT_EQ(TimeUtils::GetBeijingTime(TimeUtils::ZeroTime), "1970-01-01 08:00:00");
    EXPECT_EQ(TimeUtils::GetBeijingTime(engine::Clock::FromCivil(2024, 12, 31, 20, 5, 9)),
              "2025-01-01 04:05:09");
}
} // namespace
