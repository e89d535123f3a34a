/*
 * Computes local time as a base plus the time elapsed since that base was set. Start sets the base
 * from a stored floor and at once tries to replace it with server time; later TakeNetworkTime
 * calls can still do so. The base ticks and the monotonic reading must be written together,
 * because NowTicks needs both from the same moment.
 */
#include "economy/day_clock.h"

#include "engine/platform/platform.h"
#include "engine/platform/trusted_clock.h"
#include "engine/sched/clock.h"
#include "game/game_session.h"
#include "net/date_time_manager.h"

#include <cmath>

using namespace net;

namespace game
{

DayClock::Base& DayClock::B()
{
    return GameSession::Require("DayClock").dayClock;
}

bool DayClock::IsNetworkTime()
{
    return B().s_Network;
}

void DayClock::Start(std::int64_t floorTicks)
{
    B().s_Network = false;
    B().s_HasBase = floorTicks > 0;
    B().s_BaseTicks = floorTicks;
    B().s_BaseMonotonic = Monotonic();
    TakeNetworkTime();
}

bool DayClock::TakeNetworkTime()
{
    if (B().s_Network)
        return true;
    const DateTimeManager& dtm = DateTimeManager::Instance();
    if (!dtm.IsServerTime())
        return false;
    const std::int64_t utc = dtm.GetServerUniversalTime();
    B().s_BaseTicks = utc + engine::Clock::LocalOffsetSeconds(utc) * engine::Clock::TICKS_PER_SECOND;
    B().s_BaseMonotonic = Monotonic();
    B().s_HasBase = true;
    B().s_Network = true;
    return true;
}

std::int64_t DayClock::NowTicks()
{
    if (!B().s_HasBase) // a first launch: nothing trusted is known yet
        return engine::Platform::TrustedTime().NowTicks();
    // A base of 1000 taken at reading 50 gives 1030 at reading 80, plus the offset.
    return B().s_BaseTicks + (Monotonic() - B().s_BaseMonotonic) + OffsetTicks();
}

std::int64_t DayClock::Monotonic()
{
    // The offset is taken out here so that NowTicks adds it exactly once.
    return engine::Platform::TrustedTime().UtcNowTicks() - OffsetTicks();
}

std::int64_t DayClock::OffsetTicks()
{
    // Whole milliseconds, as the trusted clock itself rounds its offset.
    const double hours = engine::Platform::TrustedTime().OffsetHours();
    // 1.5 hours become 5,400,000 ms, then 54,000,000,000 ticks.
    return static_cast<std::int64_t>(std::llround(hours * 3600.0 * 1000.0)) * 10000;
}

} // namespace game
