#include "app/game_runner.h"

#include "app/data_folder.h"
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/audio/audio_system.h"
#include "engine/gui/event_system.h"
#include "engine/input/input.h"
#include "engine/input/input_record.h"
#include "engine/net/web_request.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/render/display.h"
#include "engine/render/screen.h"
#include "foundation/random_generator.h"
#include "game/auto_player.h"
#include "gamesdk/sdk_config.h"
#include "game/game_stats.h"
#include "game/my_scene.h"
#include "ui/demo/demo_main.h"
#include "engine/resources/resources.h"
#include "engine/sched/clock.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

namespace app
{
namespace
{
std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int) { g_stopRequested = true; }

/// Paces real-time frames at the target frame rate; measures each frame's real length.
class FramePacer
{
public:
    float NextFrame()
    {
        using clock = std::chrono::steady_clock;
        const int fps = engine::Time::TargetFrameRate();
        if (fps > 0)
        {
            const auto budget = std::chrono::duration<double>(1.0 / fps);
            const auto due = _last + std::chrono::duration_cast<clock::duration>(budget);
            if (clock::now() < due)
                std::this_thread::sleep_until(due);
        }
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

int RunGame(const Options& options)
{
    const auto dataDir = PrepareDataFolder(options.dataDir, std::cerr);
    if (!dataDir)
        return 1;
    engine::DebugLog::SetDebugEnabled(options.verbose);
    engine::AppPaths::SetPersistentDataPath(*dataDir);
    if (!engine::Resources::AddDefaultRoots())
        engine::DebugLog::LogWarning("no resources folder found; set KELVARO_DATA to the data folder");
    engine::Clock::SetOffsetSeconds(static_cast<std::int64_t>(options.clockOffsetHours * 3600.0));

    if (!engine::Prefs::Open(*dataDir))
    {
        std::cerr << "kelvaro: cannot use data folder " << dataDir->string() << ": the stored settings cannot be opened\n";
        return 1;
    }

    if (!options.config.empty())
    {
        if (const auto problem = GameSdk::SdkConfig::CheckConfigFile(options.config))
        {
            std::cerr << "kelvaro: --config " << options.config.string() << ": " << *problem << "\n";
            engine::Prefs::Close();
            return 2;
        }
        GameSdk::SdkConfig::UseConfigFile(options.config);
    }

    engine::PlatformOptions platformOptions;
    if (!options.ads.empty())
        platformOptions.adsFile = options.ads;
    if (!options.attribution.empty())
        platformOptions.attributionFile = options.attribution;
    platformOptions.clockOffsetHours = options.clockOffsetHours;
    platformOptions.seed = options.seed;
    platformOptions.headless = options.headless;
    platformOptions.screenWidth = options.width;
    platformOptions.screenHeight = options.height;
    platformOptions.dataDir = *dataDir;
    try
    {
        engine::Platform::InstallDesktop(platformOptions);
    }
    catch (const std::exception& e)
    {
        std::cerr << "kelvaro: " << e.what() << "\n";
        engine::Prefs::Close();
        return 2;
    }

    // Without a seed every run differs; with one, a run with --fixed-dt repeats itself.
    RandomGenerator::Shared().InitState(
        options.seed ? *options.seed : static_cast<std::uint32_t>(engine::Clock::UtcNowTicks()));

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    int exitCode = 0;
    {
        engine::Engine engine;
        engine.AddSystem(engine::FramePhase::Poll, "web", [](float) { engine::WebRequest::PollAll(); });
        engine.AddSystem(engine::FramePhase::EndOfFrame, "prefs", [](float) { engine::Prefs::CommitFrame(); }, 1000);
        engine.AddLifecycleListener([](engine::LifecycleEvent event) {
            if (event == engine::LifecycleEvent::Paused || event == engine::LifecycleEvent::Quitting)
                engine::Prefs::Save();
        });

        // Without drawing (a fast headless run) the screen keeps its size for the code that
        // adapts to it, and nothing reads window events.
        engine::Display* display = nullptr;
        const bool draw = !options.noRender;
        if (draw)
        {
            engine::RenderSettings render;
            render.headless = options.headless;
            render.width = options.width;
            render.height = options.height;
            render.keepLastFrame = !options.screenshot.empty();
            display = &engine::Display::Install(engine, render);
        }
        else
        {
            engine::Screen::SetSize(options.width, options.height);
        }
        engine::Input& input = engine::Input::Install(engine, draw);
        engine::AudioSettings audio;
        audio.headless = options.headless || options.noRender;
        engine::AudioSystem::Install(engine, audio);
        engine::PhysicsWorld::Install(engine);
        engine::EventSystem::Install(engine);
        engine::Platform::AttachTo(engine);
        if (!options.inputFile.empty())
            engine.AddService<engine::InputPlayer>(engine, input, options.inputFile);
        if (!options.recordFile.empty())
            engine.AddService<engine::InputRecorder>(input, options.recordFile);

        game::GameStats::Reset();
        game::RegisterMyScene();
        framework_demo::RegisterFrameworkDemoScene();
        engine::SceneManager::LoadSceneNow(options.scene == "demo" ? framework_demo::SCENE : START_SCENE);
        if (options.autoplay)
        {
            engine::SceneObject& player = engine::SceneObject::Create("AutoPlayer");
            player.AddComponent<game::AutoPlayer>();
            engine::KeepAcrossLoads(player);
        }

        FramePacer pacer;
        while (!engine.QuitRequested() && !g_stopRequested)
        {
            const float dt = options.fixedDt > 0.0f ? options.fixedDt : pacer.NextFrame();
            engine.Frame(dt);
            if (options.seconds > 0.0f && engine::Time::RealTime() >= options.seconds - 1e-4)
                break;
        }
        if (!options.screenshot.empty() && (!display || !display->Screenshot(options.screenshot)))
        {
            std::cerr << "kelvaro: cannot write the screenshot " << options.screenshot.string() << "\n";
            exitCode = 1;
        }
        if (!options.summary.empty() && !game::GameStats::WriteSummary(options.summary))
            exitCode = 1;
        engine.Quit();
        engine::WebRequest::ShutdownAll();
    }
    if (!engine::Prefs::Save())
        exitCode = 1;
    engine::Prefs::Close();
    return exitCode;
}

} // namespace app
