/** @file
 * The balance lab's picture: the score distribution and the highest-level histogram of one or
 * two sets of rounds, side by side in one PNG (drawn on an SDL2 surface, text with SDL2_ttf).
 */
#pragma once

#include "app/lab_stats.h"

#include <filesystem>
#include <string>
#include <vector>

namespace app
{

/// `rounds[i]` are the rounds of `sets[i]` (one or two sets). Returns "" when written, else
/// what went wrong.
std::string DrawLabChart(const std::vector<LabSummary>& sets,
                         const std::vector<std::vector<LabRound>>& rounds, const std::filesystem::path& file);

} // namespace app
