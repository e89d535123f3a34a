/** @file
 * `GameStats`: counters of this run for the built-in player's summary and for benchmarks.
 */
#pragma once

#include <filesystem>

namespace game
{

struct GameStats
{
    static inline int drops = 0;
    static inline int merges = 0;
    static inline int maxLevel = -1;

    static void Reset()
    {
        drops = 0;
        merges = 0;
        maxLevel = -1;
    }

    /// The running level has ended in game over (and no revive has brought it back yet).
    static bool IsGameOver();

    /// Writes the run's summary as one JSON object ("score", "best", "fruits", "drops",
    /// "merges", "max_level", "game_over", "seconds"). False when the file cannot be written.
    static bool WriteSummary(const std::filesystem::path& file);
};

} // namespace game
