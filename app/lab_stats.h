/** @file
 * The balance lab's figures: one round's summary as the game wrote it, and what a set of
 * rounds played with one set of data sheets comes to (percentiles of score, round length,
 * drops and highest level; the share of rounds that reached each high level), with the table
 * that puts sets side by side.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace app
{

/// One round: the summary of a `--stop-at-game-over` run.
struct LabRound
{
    int index = 0;
    unsigned seed = 0;
    bool ok = false; ///< the run ended normally and left a readable summary
    int score = 0;
    int drops = 0;
    int merges = 0;
    int maxLevel = -1;
    bool gameOver = false;
    double seconds = 0.0; ///< game seconds played: the round's length when `gameOver`
    std::string error;    ///< why not `ok`
};

/// The 10th percentile, median and 90th percentile of a figure.
struct Spread
{
    double p10 = 0, median = 0, p90 = 0;
};

struct LabSummary
{
    std::string name;
    int rounds = 0;   ///< rounds asked
    int played = 0;   ///< rounds with a summary
    int gameOver = 0; ///< of those, rounds that ended in game over (others hit the time cap)
    Spread score, seconds, drops, maxLevel;
    /// Share (0..1) of the played rounds whose highest level was at least 7, 8, 9, 10.
    std::array<double, 4> reached{};
};

/// The `q` quantile (0..1) of `values` by linear interpolation between the closest ranks; 0
/// for no values.
double Quantile(std::vector<double> values, double q);

/// Reads a summary file of the game ("score", "drops", "merges", "max_level", "game_over",
/// "seconds"); `round.error` says what was wrong when it cannot, or when no fruit was dropped.
void ReadRoundSummary(const std::string& text, LabRound& round);

LabSummary Summarize(const std::string& name, const std::vector<LabRound>& rounds);

/// `value` with `decimals` digits after the point ("." whatever the locale).
std::string FixedText(double value, int decimals);

/// The table of one or more sets side by side, one column per set, plain text.
std::string FormatLabTable(const std::vector<LabSummary>& sets);

} // namespace app
