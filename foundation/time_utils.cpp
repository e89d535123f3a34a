/*
 * Converts engine clock ticks to Unix milliseconds and to a UTC+8 date text. The overloads without
 * an argument read the clock and pass its value on, so the arithmetic depends on the tick argument
 * alone.
 */
#include "foundation/time_utils.h"

#include "engine/sched/clock.h"

#include <cstdio>

namespace foundation
{

namespace
{
constexpr std::int64_t TICKS_PER_MILLISECOND = 10000;
constexpr std::int64_t BEIJING_OFFSET_TICKS = 8LL * 3600 * engine::Clock::TICKS_PER_SECOND;
} // namespace

std::int64_t TimeUtils::GetTimestamp()
{
    return GetTimestamp(engine::Clock::UtcNowTicks());
}

std::int64_t TimeUtils::GetTimestamp(std::int64_t utcTicks)
{
    const std::int64_t ticks = utcTicks - ZeroTime;
    // In integers: a tick count does not fit a double's mantissa, and halves must be exact.
    std::int64_t whole = ticks / TICKS_PER_MILLISECOND;
    std::int64_t rest = ticks % TICKS_PER_MILLISECOND;
    // Division truncates toward zero, so times before 1970 are moved to floor form: -1 tick
    // becomes whole -1, rest 9999.
    if (rest < 0)
    {
        rest += TICKS_PER_MILLISECOND;
        --whole;
    }
    // An exact half goes to the even neighbour: 5000 ticks give 0, 15000 give 2.
    if (2 * rest > TICKS_PER_MILLISECOND || (2 * rest == TICKS_PER_MILLISECOND && (whole & 1) != 0))
        ++whole;
    return whole;
}

std::string TimeUtils::GetBeijingTime()
{
    return GetBeijingTime(engine::Clock::UtcNowTicks());
}

std::string TimeUtils::GetBeijingTime(std::int64_t utcTicks)
{
    // Shifting before the split lets the date roll over too.
    const engine::CivilTime t = engine::Clock::ToCivil(utcTicks + BEIJING_OFFSET_TICKS);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buffer;
}

} // namespace foundation
