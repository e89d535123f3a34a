/** @file
 * `AdSimulationSettings`: how the desktop's simulated ad network behaves: how often a load
 * fills, how long loads take, which codes failed loads carry, how often a show fails, what a
 * rewarded video earns and how long each full-screen ad counts down. Read from a JSON file
 * (`--ads FILE`; the format is in engine/platform/README.md), or the defaults.
 */
#pragma once

#include "engine/platform/ad_network.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace engine
{

struct AdSimulationSettings
{
    /// Seed of the network's random choices; none: the run's seed, else a random one.
    std::optional<std::uint32_t> seed;
    /// Real seconds from `Initialize` to initialised.
    double initSeconds = 0.5;
    /// Chance (0 to 1) that a load fills.
    double fillRate = 0.9;
    /// Real seconds a load takes, drawn evenly from this range.
    double latencyMinSeconds = 0.3;
    double latencyMaxSeconds = 1.5;
    /// Codes of loads that do not fill, drawn evenly.
    std::vector<int> failureCodes{AdError::NO_FILL};
    /// Chance (0 to 1) that showing a ready ad fails, and the code it fails with.
    double displayFailureRate = 0.0;
    int displayFailureCode = AdError::DISPLAY_FAILED;
    /// What a rewarded video watched to its end earns.
    AdReward reward{"coins", 1};
    /// Real seconds each full-screen ad counts down before it has been watched.
    double interstitialSeconds = 5.0;
    double rewardedSeconds = 15.0;
    /// Real seconds between banner loads; 0: a banner loads once.
    double bannerRefreshSeconds = 30.0;

    /// Longest duration any setting may ask for (seconds).
    static constexpr double MAX_SECONDS = 600.0;

    /// Reads the JSON text; members left out keep their defaults. Throws
    /// std::invalid_argument naming the member for anything else: an unknown member, a
    /// wrong type, a value out of range.
    static AdSimulationSettings FromJson(std::string_view text);
    /// Reads a file; throws std::runtime_error ("ads settings FILE: ...") when it cannot be
    /// read or does not hold valid settings.
    static AdSimulationSettings FromFile(const std::filesystem::path& file);
};

} // namespace engine
