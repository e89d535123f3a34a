/** @file
 * The one start and stop of the game; the order is the file comment of game_boot.h.
 */
#include "game/game_boot.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_manager.h"
#include "engine/net/web_request.h"
#include "engine/platform/platform.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "foundation/random_generator.h"
#include "foundation/resource_manager.h"
#include "game/game_session.h"
#include "game/logic_ctrl.h"
#include "game/my_scene.h"
#include "gamesdk/sdk_config.h"
#include "ui/demo/demo_main.h"
#include "ui/language_ctrl.h"

#include <utility>

namespace game
{

GameBoot::GameBoot(BootOptions options) : _options(std::move(options))
{
    try
    {
        Start();
    }
    catch (...)
    {
        Stop();
        throw;
    }
}

GameBoot::~GameBoot()
{
    Stop();
}

void GameBoot::Start()
{
    // 1. Where the game's files are.
    engine::AppPaths::SetPersistentDataPath(_options.dataDir);
    _savedRoots = engine::Resources::Roots();
    _rootsSaved = true;
    engine::Resources::ClearRoots();
    if (_options.resourceRoots.empty() && !engine::Resources::AddDefaultRoots())
        engine::DebugLog::LogWarning("no resources folder found; set KELVARO_DATA to the data folder");
    for (const auto& root : _options.resourceRoots)
        engine::Resources::AddRoot(root);
    engine::Clock::SetOffsetSeconds(static_cast<std::int64_t>(_options.clockOffsetHours * 3600.0));
    _savedConfig = GameSdk::SdkConfig::ConfigFile();
    if (!_options.config.empty())
        GameSdk::SdkConfig::UseConfigFile(_options.config);

    // 2. Stored settings, in the data folder just named.
    if (!engine::Prefs::Open(_options.dataDir))
        throw BootError("cannot use data folder " + _options.dataDir.string() +
                            ": the stored settings cannot be opened",
                        BootError::DATA_FOLDER);
    _prefsOpen = true;

    // 3. The platform stand-ins of this run (InstallDesktop replaces nothing when it throws).
    //    This is the one line a platform of its own (the browser's back-ends) changes.
    engine::PlatformOptions platform;
    platform.adsFile = _options.adsFile;
    platform.attributionFile = _options.attributionFile;
    platform.attributionDelaySeconds = _options.attributionDelaySeconds;
    platform.clockOffsetHours = _options.clockOffsetHours;
    platform.seed = _options.seed;
    platform.headless = _options.headless;
    platform.screenWidth = _options.width;
    platform.screenHeight = _options.height;
    platform.dataDir = _options.dataDir;
    platform.language = _options.language;
    platform.engineTime = _options.engineTime;
    engine::Platform::Reset();
    _platformInstalled = true;
    try
    {
        if (_options.installPlatform)
            _options.installPlatform(platform);
        else
            engine::Platform::InstallDesktop(platform);
    }
    catch (const std::exception& e)
    {
        throw BootError(e.what(), BootError::BAD_SETTINGS);
    }

    // 4. Without a seed every run differs; with one, a run with a fixed dt repeats itself.
    foundation::RandomGenerator::Shared().InitState(
        _options.seed ? *_options.seed : static_cast<std::uint32_t>(engine::Clock::UtcNowTicks()));

    // 5. What a new process starts without.
    foundation::ResourceManager::Clear();
    engine::Screen::Reset();
    ui::LanguageCtrl::Reset();
    _session = std::make_unique<GameSession>();

    // 6. The engine and its services.
    _engine = std::make_unique<engine::Engine>();
    engine::RuntimeSettings runtime;
    runtime.draw = _options.draw;
    runtime.headless = _options.headless;
    runtime.width = _options.width;
    runtime.height = _options.height;
    runtime.keepLastFrame = _options.keepLastFrame;
    runtime.highDpi = _options.highDpi;
    _runtime = engine::InstallRuntime(*_engine, runtime);
    // Waits measured on a wall clock then last the same frames in every run.
    engine::Clock::FollowEngineTime(_options.engineTime);

    // 7. The caller's own back-ends and services.
    if (_options.beforeLoad)
        _options.beforeLoad(*this);

    // 8. The scenes, and the one the game starts with.
    RegisterMyScene(*_session);
    framework_demo::RegisterFrameworkDemoScene();
    if (_options.scene.empty())
        return;
    const std::string scene = _options.scene == DEMO_SCENE ? framework_demo::SCENE : _options.scene;
    if (!engine::SceneManager::LoadSceneNow(scene))
        throw BootError("the scene " + scene + " did not load", BootError::DATA_FOLDER);
}

bool GameBoot::Stop()
{
    bool saved = true;
    if (_engine)
    {
        _engine.reset();
        engine::WebRequest::ShutdownAll();
    }
    _runtime = {};
    engine::Clock::FollowEngineTime(false);
    _session.reset();
    ui::LanguageCtrl::Reset();
    foundation::ResourceManager::Clear();
    engine::Screen::Reset();
    if (_platformInstalled)
    {
        engine::Platform::Reset();
        _platformInstalled = false;
    }
    if (_prefsOpen)
    {
        saved = engine::Prefs::Save();
        engine::Prefs::Close();
        _prefsOpen = false;
    }
    if (!_options.config.empty())
    {
        GameSdk::SdkConfig::UseConfigFile(_savedConfig.value_or(std::filesystem::path()));
        _options.config.clear();
    }
    if (_options.clockOffsetHours != 0.0)
    {
        engine::Clock::SetOffsetSeconds(0);
        _options.clockOffsetHours = 0.0;
    }
    if (_rootsSaved)
    {
        engine::Resources::ClearRoots();
        for (const auto& root : _savedRoots)
            engine::Resources::AddRoot(root);
        _rootsSaved = false;
    }
    return saved;
}

} // namespace game
