#include "web/web_game.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/platform/platform.h"
#include "engine/platform/web_platform.h"
#include "engine/platform/web_storage.h"
#include "engine/resources/resources.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "foundation/log.h"
#include "foundation/random_generator.h"
#include "engine/render/camera.h"
#include "economy/local_bonanza.h"
#include "game/auto_player.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "game/game_stats.h"
#include "game/my_scene.h"
#include "gamesdk/sdk_config.h"
#include "ui/demo/demo_main.h"
#include "ui/language_ctrl.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace web
{
namespace
{
/// The scene the game starts with (as the desktop app's).
constexpr const char* START_SCENE = "MyScene";
constexpr const char* SUMMARY_FILE = "/tmp/kelvaro-summary.json";
} // namespace

bool WebGame::Start(const app::Options& options, std::string& error)
{
    _options = options;
    // The same start as the desktop app's, in its order; the page has done the data folder
    // and its lock (one tab at a time) already.
    if (!options.config.empty())
    {
        if (const auto problem = GameSdk::SdkConfig::CheckConfigFile(options.config))
        {
            error = "config: " + *problem;
            return false;
        }
        GameSdk::SdkConfig::UseConfigFile(options.config);
    }
    engine::DebugLog::SetDebugEnabled(options.verbose);
    foundation::Log::SetOpenLog(options.log);
    foundation::Log::SetConsoleToStandardError(options.log);
    engine::AppPaths::SetPersistentDataPath(DATA_DIR);
    engine::Resources::AddRoot("/res/data");
    engine::Resources::AddRoot("/res/generated");
    engine::Clock::SetOffsetSeconds(static_cast<std::int64_t>(options.clockOffsetHours * 3600.0));
    if (!engine::Prefs::Open(DATA_DIR))
    {
        error = "the stored settings cannot be opened";
        return false;
    }

    engine::PlatformOptions platformOptions;
    platformOptions.clockOffsetHours = options.clockOffsetHours;
    platformOptions.seed = options.seed;
    platformOptions.headless = false;
    platformOptions.screenWidth = options.width;
    platformOptions.screenHeight = options.height;
    platformOptions.dataDir = DATA_DIR;
    platformOptions.language = options.lang;
    try
    {
        engine::WebPlatform::Install(platformOptions);
    }
    catch (const std::exception& e)
    {
        error = e.what();
        engine::Prefs::Close();
        return false;
    }
    foundation::RandomGenerator::Shared().InitState(
        options.seed ? *options.seed : static_cast<std::uint32_t>(engine::Clock::UtcNowTicks()));

    _engine = std::make_unique<engine::Engine>();
    engine::RuntimeSettings runtimeSettings;
    runtimeSettings.draw = true;
    runtimeSettings.headless = false;
    runtimeSettings.width = options.width;
    runtimeSettings.height = options.height;
    runtimeSettings.highDpi = true;
    _runtime = engine::InstallRuntime(*_engine, runtimeSettings);
    engine::WebStorage::Install(*_engine);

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
    return true;
}

void WebGame::Frame(double nowSeconds)
{
    double dt = _lastSeconds < 0.0 ? 1.0 / 60.0 : nowSeconds - _lastSeconds;
    _lastSeconds = nowSeconds;
    // A hidden tab gets no frames: coming back must not become one giant step.
    if (dt > 0.1)
        dt = 0.1;
    if (_options.fixedDt > 0.0f)
        dt = _options.fixedDt;
    _engine->Frame(static_cast<float>(dt));
}

std::string WebGame::Summary() const
{
    if (!game::GameStats::WriteSummary(SUMMARY_FILE))
        return "null";
    std::ifstream in(SUMMARY_FILE);
    std::ostringstream text;
    text << in.rdbuf();
    auto summary = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (!summary.is_object())
        return "null";
    // What a page's test sees on screen besides: where the fruits are (render pixels, from the
    // bottom left), the wallet and the language.
    auto fruits = nlohmann::json::array();
    const engine::Camera* camera = engine::Camera::Main();
    if (game::GameCtrl* ctrl = game::GameCtrl::sInstance.Get())
        if (game::LevelCtrl* level = ctrl->CurLevelCtrl())
            for (const auto& handle : level->LevelBoxList)
                if (game::BoxObj* box = handle.Get(); box && camera)
                {
                    const engine::Vec3 at = camera->WorldToScreenPoint(box->GetTransform().Position());
                    fruits.push_back({{"x", at.x}, {"y", at.y}});
                }
    summary["fruit_positions"] = fruits;
    // The fruit waiting to be dropped, where a drag moves it from.
    summary["waiting_fruit"] = nullptr;
    if (game::GameCtrl* ctrl = game::GameCtrl::sInstance.Get())
        if (game::LevelCtrl* level = ctrl->CurLevelCtrl())
            if (game::BoxClickArea* area = level->clickArea.Get(); area && camera)
                if (game::BoxObj* box = area->CurClickObj())
                {
                    const engine::Vec3 at = camera->WorldToScreenPoint(box->GetTransform().Position());
                    summary["waiting_fruit"] = {{"x", at.x}, {"y", at.y}};
                }
    if (const game::LocalBonanza* wallet = game::LocalBonanza::Instance())
    {
        summary["coins"] = wallet->GetCoin();
        summary["cash"] = wallet->GetCash();
    }
    summary["language"] = ui::LanguageCtrl::GetCurLanguage();
    return summary.dump();
}

void WebGame::FillBoardForBenchmark(int count)
{
    game::GameCtrl* ctrl = game::GameCtrl::sInstance.Get();
    game::LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    if (!level)
        return;
    game::BoxObj::IsForceEnd = true;
    for (int i = 0; i < count; ++i)
    {
        game::BoxObj* box = level->InstantiateNewBoxObj(i % 5);
        box->GetTransform().SetLocalPosition({-4.0f + static_cast<float>(i % 9), 6.0f + static_cast<float>(i / 9), 0});
        box->SetCurrentLevel(i % 5);
        box->SetCurrentState(game::BoxState::Normal);
        level->AddNewBox(*box);
    }
    if (game::CheckFail* fail = level->checkFailCtrl.Get())
        fail->CloseCheck();
}

} // namespace web
