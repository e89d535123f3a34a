/** @file
 * The game's command line: options for players, QA and CI, and the `prefs` tool.
 *
 *   kelvaro [options]
 *   kelvaro prefs dump|get KEY|set KEY VALUE [--type int|float|string]|delete KEY [--data-dir DIR]
 */
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app
{

/// Shortest frame `--fixed-dt` takes, in seconds: below it a run of a few seconds would take
/// billions of frames.
inline constexpr float MIN_FIXED_DT = 1e-4f;

struct Options
{
    std::filesystem::path dataDir; ///< empty: the user's default data folder
    bool headless = false;
    int width = 1080; ///< render size in pixels
    int height = 1920;
    std::optional<unsigned> seed;
    float fixedDt = 0.0f; ///< seconds per frame (MIN_FIXED_DT to 1); 0 = real time at the target frame rate
    float seconds = 0.0f; ///< stop after this much engine time; 0 = run until closed or stopped by a signal
    bool autoplay = false;
    bool noRender = false;
    bool stopAtGameOver = false; ///< end the run when the round is over (the lab's rounds)
    std::filesystem::path inputFile;
    std::filesystem::path recordFile;
    std::filesystem::path screenshot;
    std::filesystem::path summary;
    std::filesystem::path config;
    std::filesystem::path ads;
    std::filesystem::path attribution;
    std::string lang;
    std::string scene = "game"; ///< "game", or "demo": the framework's demo scene
    double clockOffsetHours = 0.0;
    bool verbose = false;
    bool log = false; ///< the framework log to standard error

    // The prefs tool.
    bool prefsCommand = false;
    std::string prefsAction; ///< dump, get, set, delete
    std::vector<std::string> prefsArgs;
    std::string prefsType; ///< empty: guess from the value
};

struct ParseResult
{
    std::optional<Options> options; ///< none: print `error` (if any) and the usage
    std::string error;
    bool helpRequested = false;
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();

} // namespace app
