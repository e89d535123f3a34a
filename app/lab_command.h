/** @file
 * `kelvaro lab`: the balance lab. Plays many seeded rounds with the built-in player, each a
 * child `kelvaro --headless --no-render --autoplay --stop-at-game-over` run with its own data
 * folder, J at a time, and reports what they came to: every round's summary as JSON lines, a
 * table (printed and written), and a picture of the score distribution and the highest levels.
 *
 *   kelvaro lab --games N [--jobs J] [--seconds S] [--seed BASE] [--sheets DIR] [--compare DIR2]
 *               [--out DIR] [--fixed-dt DT]
 *
 * `--sheets DIR` plays with the data sheets of DIR (laid out as the game's data folder; what
 * it lacks comes from the game's own), `--compare DIR2` plays the same seeds with DIR2 too and
 * puts both side by side.
 */
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace app
{

struct LabOptions
{
    int games = 0;
    int jobs = 0;            ///< 0: one per core
    float seconds = 1800.0f; ///< game seconds at most per round
    unsigned seed = 1;       ///< round i plays with seed + i
    float fixedDt = 1.0f / 60.0f;
    std::filesystem::path sheets;  ///< empty: the game's own sheets
    std::filesystem::path compare; ///< empty: one set
    std::filesystem::path out = "lab-out";
};

/// `args` are the words after "lab". None (with `error` set) when they are not a lab command line.
std::optional<LabOptions> ParseLabOptions(const std::vector<std::string>& args, std::string& error);

std::string LabUsage();

/// Runs the lab; the table goes to `out`, progress and errors to `err`. Returns the exit code:
/// 0, 1 when a round could not be played (the others are still reported), 2 for bad options.
int RunLab(const LabOptions& options, std::ostream& out, std::ostream& err);

} // namespace app
