/** @file
 * Time helpers over the engine's wall clocks (which follow the process-wide clock offset).
 */
#pragma once

#include <cstdint>
#include <string>

namespace foundation
{

class TimeUtils
{
public:
    /// 1970-01-01 00:00:00, as ticks (100 ns) since 0001-01-01.
    static constexpr std::int64_t ZeroTime = 621355968000000000LL;

    /// Milliseconds from `ZeroTime` to now (UTC), rounded to the nearest, halves to even.
    static std::int64_t GetTimestamp();
    static std::int64_t GetTimestamp(std::int64_t utcTicks);

    /// Now in UTC+8, "yyyy-MM-dd HH:mm:ss".
    static std::string GetBeijingTime();
    static std::string GetBeijingTime(std::int64_t utcTicks);
};

} // namespace foundation
