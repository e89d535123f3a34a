#include "economy/day_clock.h"

#include "engine/platform/platform.h"
#include "engine/platform/trusted_clock.h"
#include "engine/sched/clock.h"
#include "net/date_time_manager.h"

#include <cmath>

using namespace net;

namespace game
{

void DayClock::Start(std::int64_t floorTicks)
{
    s_Network = false;
    s_HasBase = floorTicks > 0;
    s_BaseTicks = floorTicks;
    s_BaseMonotonic = Monotonic();
    TakeNetworkTime();
}

bool DayClock::TakeNetworkTime()
{
    if (s_Network)
        return true;
    const DateTimeManager& dtm = DateTimeManager::Instance();
    if (!dtm.IsServerTime())
        return false;
    const std::int64_t utc = dtm.GetServerUniversalTime();
    s_BaseTicks = utc + engine::Clock::LocalOffsetSeconds(utc) * engine::Clock::TICKS_PER_SECOND;
    s_BaseMonotonic = Monotonic();
    s_HasBase = true;
    s_Network = true;
    return true;
}

std::int64_t DayClock::NowTicks()
{
    if (!s_HasBase) // a first launch: nothing trusted is known yet
        return engine::Platform::TrustedTime().NowTicks();
    return s_BaseTicks + (Monotonic() - s_BaseMonotonic) + OffsetTicks();
}

std::int64_t DayClock::Monotonic()
{
    return engine::Platform::TrustedTime().UtcNowTicks() - OffsetTicks();
}

std::int64_t DayClock::OffsetTicks()
{
    // Whole milliseconds, as the trusted clock itself rounds its offset.
    const double hours = engine::Platform::TrustedTime().OffsetHours();
    return static_cast<std::int64_t>(std::llround(hours * 3600.0 * 1000.0)) * 10000;
}

} // namespace game
