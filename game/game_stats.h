/** @file
 * `GameStats`: counters of this run for the built-in player's summary and for benchmarks;
 * the counters live in the game session.
 */
#pragma once

#include "game/game_session.h"

#include <filesystem>

namespace game
{

struct GameStats
{
    /// The running game's counters (drops, merges, highest level made); throws
    /// std::logic_error outside a started game.
    static GameSession::RunCounters& Counters();

    /// The running level has ended in game over (and no revive has brought it back yet).
    static bool IsGameOver();

    /// Writes the run's summary as one JSON object ("score", "best", "fruits", "drops",
    /// "merges", "max_level", "game_over", "seconds"). False when the file cannot be written.
    static bool WriteSummary(const std::filesystem::path& file);
};

} // namespace game
