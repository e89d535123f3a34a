/** @file
 * `GameBoot`: the one start of the game. The app, every test world and every benchmark (and
 * the browser page) make one from a small `BootOptions` value; its constructor starts
 * everything in one fixed order and its destructor (or `Stop`) stops it in reverse:
 *
 *   1. the data folder (app paths) and the resources roots; the clock offset; the SDK
 *      configuration file, when one is named
 *   2. stored settings (`Prefs::Open` on the data folder)
 *   3. the platform stand-ins (`Platform::InstallDesktop` from the options)
 *   4. the shared random generator's seed
 *   5. what a new process starts without: resource caches, the screen size, the chosen
 *      language, and a fresh game session (`GameSession`: progress, counters, daily state, pacing, flags)
 *   6. a fresh engine with its services (`InstallRuntime`)
 *   7. `beforeLoad`: the caller's own back-ends and services (a test's stand-in, a replay)
 *   8. the scenes registered, the start scene loaded (none when `scene` is empty)
 *
 * The boot never runs frames: the caller owns the frame loop (a blocking loop on a desktop,
 * the browser's animation callback on the web). It fails with a `BootError` whose message
 * is one line for the player; whatever was started by then is stopped again.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/runtime/runtime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine
{
struct PlatformOptions;
}

namespace game
{

class GameBoot;
class GameSession;

/// What one start of the game is made from (the command line's options, or a test's).
struct BootOptions
{
    /// The app's persistent data folder (stored settings, the report queue file, logs).
    std::filesystem::path dataDir;
    /// Resources roots; empty: the default ones (the shipped data folder).
    std::vector<std::filesystem::path> resourceRoots;
    /// The shared random generator's seed; none: the clock's ticks (every run differs).
    std::optional<std::uint32_t> seed;
    /// No window and no audio device.
    bool headless = true;
    /// Draw frames (into the window, or offscreen when headless).
    bool draw = true;
    /// Render size in pixels.
    int width = 1080;
    int height = 1920;
    /// Keep a CPU copy of the last presented frame (screenshots).
    bool keepLastFrame = false;
    /// Draw at the screen's own pixels (the browser's device pixel ratio).
    bool highDpi = false;
    /// The device's language ("th"); empty: the machine's locale.
    std::string language;
    /// Replaces the analytics SDK configuration resource; empty: the shipped one.
    std::filesystem::path config;
    /// The simulated ad network's settings and the install's conversion data; none: defaults.
    std::optional<std::filesystem::path> adsFile;
    std::optional<std::filesystem::path> attributionFile;
    double attributionDelaySeconds = 1.5;
    /// Shifts the local and trusted clocks (tests of day changes), hours.
    double clockOffsetHours = 0.0;
    /// `--fixed-dt`: the wall clocks, the trusted clock and the simulated ad network follow
    /// engine time, so frames that come as fast as the machine allows still repeat a run.
    bool engineTime = false;
    /// The scene loaded at the start: `START_SCENE`, "demo" for the framework's demo scene,
    /// or empty for none (a world of the services alone).
    std::string scene = "MyScene";
    /// Runs after the engine's services are in and before the scene loads.
    std::function<void(GameBoot&)> beforeLoad;
    /// Installs the platform's stand-ins (the browser's back-ends); empty: the desktop's
    /// (`Platform::InstallDesktop`). Throws as that does on a bad settings file.
    std::function<void(const engine::PlatformOptions&)> installPlatform;
};

/// A start that could not be made; the message is one line for the player.
class BootError : public std::runtime_error
{
public:
    /// The app's exit status for each kind: the data folder or the resources cannot serve,
    /// or a settings file named by an option is bad.
    static constexpr int DATA_FOLDER = 1;
    static constexpr int BAD_SETTINGS = 2;

    BootError(const std::string& message, int exitCode) : std::runtime_error(message), _exitCode(exitCode) {}
    int ExitCode() const { return _exitCode; }

private:
    int _exitCode;
};

class GameBoot
{
public:
    /// The scene the game starts with.
    static constexpr const char* START_SCENE = "MyScene";
    /// The name `BootOptions::scene` gives the framework's demo scene.
    static constexpr const char* DEMO_SCENE = "demo";

    /// Starts everything (see the file comment); throws `BootError`.
    explicit GameBoot(BootOptions options);
    /// Stops what is still running.
    ~GameBoot();
    GameBoot(const GameBoot&) = delete;
    GameBoot& operator=(const GameBoot&) = delete;

    engine::Engine& Engine() { return *_engine; }
    /// The game's state of this start (a test sets up or reads it here).
    GameSession& Session() { return *_session; }
    const engine::Runtime& Runtime() const { return _runtime; }
    const BootOptions& Options() const { return _options; }

    /// Stops everything in reverse order; false when the last commit of stored settings
    /// failed. Later calls do nothing and answer true.
    bool Stop();

private:
    void Start();

    BootOptions _options;
    std::vector<std::filesystem::path> _savedRoots;
    bool _rootsSaved = false;
    std::optional<std::filesystem::path> _savedConfig;
    bool _prefsOpen = false;
    bool _platformInstalled = false;
    std::unique_ptr<GameSession> _session;
    std::unique_ptr<engine::Engine> _engine;
    engine::Runtime _runtime;
};

} // namespace game
