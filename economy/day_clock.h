/** @file
 * `DayClock`: the clock-change-resistant time of the daily rules (the 22-hour day). Moving the
 * device clock moves nothing here. Once a time service has answered (the network time), that
 * answer is the time, counted on with the monotonic clock; until then, and without a network,
 * the clock counts on from the stored floor (the time of the last daily check) with the
 * monotonic clock. Only a first launch, which has no floor yet, starts from the device clock.
 *
 * The offset of the engine's trusted clock (`--clock-offset-hours`) is added to every answer,
 * so a test or QA run can place a launch hours after the time it would otherwise read.
 * Answers are local ticks (100 ns since 0001-01-01). Main thread only. What it counts on from
 * belongs to the running game (its session): a new start begins without a base.
 */
#pragma once

#include <cstdint>

namespace game
{

class DayClock
{
public:
    /// A new launch: counts on from `floorTicks` (local ticks of the last daily check; 0 for
    /// none) until the network time is taken.
    static void Start(std::int64_t floorTicks);
    /// Takes the network time when a time service has answered; from then on the clock counts
    /// on from that answer. True when the clock now runs on the network time.
    static bool TakeNetworkTime();
    static bool IsNetworkTime();
    /// Local ticks now.
    static std::int64_t NowTicks();

    /// What the clock counts on from, for one start of the game (the game session holds it).
    struct Base
    {
        bool s_HasBase = false;
        bool s_Network = false;
        /// Local ticks at the monotonic reading `s_BaseMonotonic`, the offset not included.
        std::int64_t s_BaseTicks = 0;
        std::int64_t s_BaseMonotonic = 0;
    };

private:
    /// The running game's base; throws std::logic_error outside a started game.
    static Base& B();
    /// UTC ticks of the engine's trusted clock without its offset: only its differences count.
    static std::int64_t Monotonic();
    static std::int64_t OffsetTicks();
};

} // namespace game
