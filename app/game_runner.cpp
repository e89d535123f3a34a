/*
 * Runs one game from parsed options to an exit code. RunGame claims the data folder, checks the
 * files named on the command line, copies the options into the boot settings and builds the game,
 * whose callback adds the input player and recorder as engine services. The loop then feeds each
 * frame a fixed step or the time FramePacer measured, until the engine, a signal, the time limit
 * or a finished round ends it. Screenshot, summary and input record are written after the loop and
 * before the engine quits. The signal handler shares one atomic flag with the loop.
 */
#include "app/game_runner.h"

#include "app/data_folder.h"
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/input/input_record.h"
#include "engine/render/display.h"
#include "engine/sched/clock.h"
#include "engine/sched/time.h"
#include "foundation/log.h"
#include "game/auto_player.h"
#include "game/game_boot.h"
#include "game/game_stats.h"
#include "gamesdk/sdk_config.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

using namespace foundation;

namespace app
{
namespace
{
std::atomic<bool> g_stopRequested{false};

// Only stores the flag; the loop reads it between frames, so a stop signal lets the current frame
// finish and the output files still get written.
extern "C" void OnStopSignal(int)
{
    g_stopRequested = true;
}

/// Paces real-time frames at the target frame rate; measures each frame's real length.
class FramePacer
{
public:
    // At 60 frames a second the budget is 16.7 ms, so a frame that worked for 5 ms sleeps about
    // 11.7 ms. A late frame does not sleep, and the next is due one budget after it, so lost time
    // is not caught up.
    float NextFrame()
    {
        using clock = std::chrono::steady_clock;
        const int fps = engine::Time::TargetFrameRate();
        // A rate of 0 or less means no pacing: the frame length is only measured.
        if (fps > 0)
        {
            const auto budget = std::chrono::duration<double>(1.0 / fps);
            const auto due = _last + std::chrono::duration_cast<clock::duration>(budget);
            if (clock::now() < due)
                std::this_thread::sleep_until(due);
        }
        // Read after the sleep, so that dt includes it.
        const auto now = clock::now();
        const float dt = std::chrono::duration<float>(now - _last).count();
        _last = now;
        // A stall (debugger, suspended laptop) must not become one giant step.
        return dt > 0.1f ? 0.1f : dt;
    }

private:
    std::chrono::steady_clock::time_point _last = std::chrono::steady_clock::now();
};
} // namespace

/// The text of the file that `option` names, or none after a clear error on `err`.
std::optional<std::string> ReadOptionFile(const char* option, const std::filesystem::path& file,
                                          std::size_t limit, std::ostream& err)
{
    std::string error;
    auto text = engine::ReadFileWithLimit(file, limit, error);
    if (!text)
        err << "kelvaro: " << option << " " << file.string() << ": " << error << "\n";
    return text;
}

// Answers 1 for an unusable data folder or an output that failed, 2 for a bad file named in the
// options, and a BootError's own code when the boot fails.
int RunGame(const Options& options)
{
    const auto dataDir = PrepareDataFolder(options.dataDir, std::cerr);
    if (!dataDir)
        return 1;
    // Declared before the game, so the folder stays locked until the game has been destroyed.
    const auto folderLock = DataFolderLock::Acquire(*dataDir, std::cerr);
    if (!folderLock)
        return 1;

    // Files named on the command line are checked before anything is stored.
    std::optional<std::vector<engine::PointerSample>> replay;
    if (!options.inputFile.empty())
    {
        const auto text = ReadOptionFile("--input", options.inputFile, engine::INPUT_RECORD_LIMIT, std::cerr);
        if (!text)
            return 2;
        replay = engine::InputPlayer::ParseText(*text);
    }
    // Their contents are checked as the platform reads them.
    if ((!options.ads.empty() &&
         !ReadOptionFile("--ads", options.ads, engine::SETTINGS_FILE_LIMIT, std::cerr)) ||
        (!options.attribution.empty() &&
         !ReadOptionFile("--attribution", options.attribution, engine::SETTINGS_FILE_LIMIT, std::cerr)))
        return 2;
    if (!options.config.empty())
        if (const auto problem = GameSdk::SdkConfig::CheckConfigFile(options.config))
        {
            std::cerr << "kelvaro: --config " << options.config.string() << ": " << *problem << "\n";
            return 2;
        }
    // Last of the checks: it creates the record file when it is missing.
    if (!options.recordFile.empty())
        if (const auto problem = engine::WriteProblem(options.recordFile))
        {
            std::cerr << "kelvaro: --record " << options.recordFile.string() << ": " << *problem << "\n";
            return 2;
        }

    engine::DebugLog::SetDebugEnabled(options.verbose);
    Log::SetOpenLog(options.log);
    Log::SetConsoleToStandardError(options.log);
    // A file-size limit (ulimit -f) then fails the write with a reason instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);

    game::BootOptions boot;
    boot.dataDir = *dataDir;
    boot.seed = options.seed;
    boot.headless = options.headless;
    boot.draw = !options.noRender;
    boot.width = options.width;
    boot.height = options.height;
    boot.keepLastFrame = !options.screenshot.empty();
    boot.language = options.lang;
    boot.config = options.config;
    if (!options.ads.empty())
        boot.adsFile = options.ads;
    if (!options.attribution.empty())
        boot.attributionFile = options.attribution;
    boot.clockOffsetHours = options.clockOffsetHours;
    boot.engineTime = options.fixedDt > 0.0f;
    // Any other name than "demo" starts the normal scene.
    boot.scene = options.scene == "demo" ? game::GameBoot::DEMO_SCENE : START_SCENE;
    engine::InputRecorder* recorder = nullptr;
    // Captures locals by reference, so it must run while they live, and only once, as it moves the
    // replay samples out.
    boot.beforeLoad = [&](game::GameBoot& started)
    {
        engine::Engine& engine = started.Engine();
        engine::Input& input = *started.Runtime().input;
        if (replay)
            engine.AddService<engine::InputPlayer>(engine, input, std::move(*replay));
        if (!options.recordFile.empty())
            recorder = &engine.AddService<engine::InputRecorder>(input, options.recordFile);
    };

    // Set before the boot: a signal during it is kept in the flag, and the loop then runs no
    // frame.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    int exitCode = 0;
    try
    {
        game::GameBoot game(std::move(boot));
        engine::Engine& engine = game.Engine();
        engine::Display* display = game.Runtime().display;
        if (options.autoplay)
        {
            engine::SceneObject& player = engine::SceneObject::Create("AutoPlayer");
            player.AddComponent<game::AutoPlayer>().SetSeed(
                options.seed ? *options.seed : static_cast<std::uint32_t>(engine::Clock::UtcNowTicks()));
            engine::KeepAcrossLoads(player);
        }

        FramePacer pacer;
        while (!engine.QuitRequested() && !g_stopRequested)
        {
            const float dt = options.fixedDt > 0.0f ? options.fixedDt : pacer.NextFrame();
            engine.Frame(dt);
            // The small tolerance absorbs rounding: steps of 1/60 may add up to just under 10 s,
            // and without it a --seconds 10 run would play one frame more.
            if (options.seconds > 0.0f && engine::Time::RealTime() >= options.seconds - 1e-4)
                break;
            if (options.stopAtGameOver && game::GameStats::IsGameOver())
                break;
        }
        // With no display there is nothing to capture, which counts as a failure. A failed output
        // sets the exit code but lets the later ones go ahead.
        if (!options.screenshot.empty() && (!display || !display->Screenshot(options.screenshot)))
        {
            std::cerr << "kelvaro: cannot write the screenshot " << options.screenshot.string() << "\n";
            exitCode = 1;
        }
        if (!options.summary.empty() && !game::GameStats::WriteSummary(options.summary))
            exitCode = 1;
        if (recorder)
            if (const auto failure = recorder->Finish())
            {
                std::cerr << "kelvaro: cannot write the input record " << options.recordFile.string() << ": "
                          << *failure << "\n";
                exitCode = 1;
            }
        engine.Quit();
        if (!game.Stop())
            exitCode = 1;
    }
    catch (const game::BootError& e)
    {
        std::cerr << "kelvaro: " << e.what() << "\n";
        return e.ExitCode();
    }
    return exitCode;
}

} // namespace app
