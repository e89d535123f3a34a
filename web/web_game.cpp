/*
 * Boots the game for a browser page, advances it frame by frame, and reports its state as JSON.
 * Start turns the page's options into one GameBoot, whose engine Frame then drives with a step
 * worked out from the page's clock. Start must have returned true before Frame is called, since
 * Frame uses the boot without a check. Summary and the benchmark fill reach the running game
 * through its global controllers instead, and cope with there being no current level.
 */
#include "web/web_game.h"

#include "economy/local_bonanza.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/platform/web_platform.h"
#include "engine/platform/web_storage.h"
#include "engine/render/camera.h"
#include "foundation/log.h"
#include "game/auto_player.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_boot.h"
#include "game/game_ctrl.h"
#include "game/game_stats.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "gamesdk/sdk_config.h"
#include "ui/language_ctrl.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace web
{
namespace
{
// Scratch file between WriteSummary, which writes to a path, and Summary, which needs the text. It
// lies outside DATA_DIR, apart from the player's data.
constexpr const char* SUMMARY_FILE = "/tmp/kelvaro-summary.json";
} // namespace

bool WebGame::Start(const app::Options& options, std::string& error)
{
    // Kept because Frame reads fixedDt again on each call.
    _options = options;
    // The page has done the data folder and its lock (one tab at a time) already.
    if (!options.config.empty())
        if (const auto problem = GameSdk::SdkConfig::CheckConfigFile(options.config))
        {
            // A bad config ends the start here, before the log switches are touched or the boot is
            // built.
            error = "config: " + *problem;
            return false;
        }
    engine::DebugLog::SetDebugEnabled(options.verbose);
    foundation::Log::SetOpenLog(options.log);
    foundation::Log::SetConsoleToStandardError(options.log);

    // The game's one boot, with the browser's back-ends and the page's pixels.
    game::BootOptions boot;
    boot.dataDir = DATA_DIR;
    boot.resourceRoots = {"/res/data", "/res/generated"};
    boot.seed = options.seed;
    boot.headless = false;
    boot.draw = true;
    boot.width = options.width;
    boot.height = options.height;
    boot.highDpi = true;
    boot.language = options.lang;
    boot.config = options.config;
    boot.clockOffsetHours = options.clockOffsetHours;
    // The same test as in Frame, so engine time is asked for exactly when the step is fixed.
    boot.engineTime = options.fixedDt > 0.0f;
    // Any name other than "demo", a misspelt one included, gives the start scene.
    boot.scene = options.scene == "demo" ? game::GameBoot::DEMO_SCENE : game::GameBoot::START_SCENE;
    boot.installPlatform = [](const engine::PlatformOptions& platform)
    { engine::WebPlatform::Install(platform); };
    boot.beforeLoad = [](game::GameBoot& started) { engine::WebStorage::Install(started.Engine()); };
    try
    {
        // The pointer is set only once the constructor has finished, so after a BootError it stays
        // empty. Other exceptions pass through to the caller.
        _boot = std::make_unique<game::GameBoot>(std::move(boot));
    }
    catch (const game::BootError& e)
    {
        error = e.what();
        return false;
    }
    if (options.autoplay)
    {
        engine::SceneObject& player = engine::SceneObject::Create("AutoPlayer");
        player.AddComponent<game::AutoPlayer>();
        // Without this the auto player would go away with the scene it was created in.
        engine::KeepAcrossLoads(player);
    }
    return true;
}

void WebGame::Frame(double nowSeconds)
{
    // nowSeconds is a point in time, not a step. The negative start value of _lastSeconds marks
    // the first frame, which has nothing to subtract from and takes 1/60 s.
    double dt = _lastSeconds < 0.0 ? 1.0 / 60.0 : nowSeconds - _lastSeconds;
    _lastSeconds = nowSeconds;
    // A hidden tab gets no frames: coming back must not become one giant step.
    if (dt > 0.1)
        dt = 0.1;
    // Comes after the cap, so a fixed step of 0.25 is passed on whole and the measured time is
    // dropped.
    if (_options.fixedDt > 0.0f)
        dt = _options.fixedDt;
    _boot->Engine().Frame(static_cast<float>(dt));
}

std::string WebGame::Summary() const
{
    if (!game::GameStats::WriteSummary(SUMMARY_FILE))
        return "null";
    std::ifstream in(SUMMARY_FILE);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad or empty text gives a discarded value, which is not an
    // object, so the check below answers "null".
    auto summary = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (!summary.is_object())
        return "null";
    // What a page's test sees on screen besides: where the fruits are (render pixels, from the
    // bottom left), the wallet and the language.
    auto fruits = nlohmann::json::array();
    const engine::Camera* camera = engine::Camera::Main();
    if (game::GameCtrl* ctrl = game::GameCtrl::InstanceIfAny())
        if (game::LevelCtrl* level = ctrl->CurLevelCtrl())
            for (const auto& handle : level->LevelBoxList)
                if (game::BoxObj* box = handle.Get(); box && camera)
                {
                    const engine::Vec3 at = camera->WorldToScreenPoint(box->GetTransform().Position());
                    fruits.push_back({{"x", at.x}, {"y", at.y}});
                }
    // An empty array when there is no level or no main camera, so the key is present either way.
    summary["fruit_positions"] = fruits;
    // The fruit waiting to be dropped, where a drag moves it from.
    summary["waiting_fruit"] = nullptr;
    // The key was set to null first, and stays so unless level, click area, camera and held fruit
    // are all there.
    if (game::GameCtrl* ctrl = game::GameCtrl::InstanceIfAny())
        if (game::LevelCtrl* level = ctrl->CurLevelCtrl())
            if (game::BoxClickArea* area = level->clickArea.Get(); area && camera)
                if (game::BoxObj* box = area->CurClickObj())
                {
                    const engine::Vec3 at = camera->WorldToScreenPoint(box->GetTransform().Position());
                    summary["waiting_fruit"] = {{"x", at.x}, {"y", at.y}};
                }
    // The gold the HUD's coin pill shows, and the ledger's balances.
    summary["gold"] = game::LogicCtrl::Instance().CurrentGold();
    if (const game::LocalBonanza* wallet = game::LocalBonanza::InstanceIfAny())
    {
        summary["coins"] = wallet->GetCoin();
        summary["cash"] = wallet->GetCash();
    }
    summary["language"] = ui::LanguageCtrl::GetCurLanguage();
    return summary.dump();
}

void WebGame::FillBoardForBenchmark(int count)
{
    game::GameCtrl* ctrl = game::GameCtrl::InstanceIfAny();
    game::LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    if (!level)
        return;
    // Set before the first fruit is made, and not put back here, so it still holds after the call.
    game::BoxObj::IsForceEnd() = true;
    for (int i = 0; i < count; ++i)
    {
        game::BoxObj* box = level->InstantiateNewBoxObj(i % 5);
        // Rows of nine, one unit apart, from x = -4 to 4 and upwards from y = 6. For i = 13 that
        // is x = 0, y = 7, with level 13 % 5 = 3.
        box->GetTransform().SetLocalPosition(
            {-4.0f + static_cast<float>(i % 9), 6.0f + static_cast<float>(i / 9), 0});
        box->SetCurrentLevel(i % 5);
        box->SetCurrentState(game::BoxState::Normal);
        level->AddNewBox(*box);
    }
    if (game::CheckFail* fail = level->checkFailCtrl.Get())
        fail->CloseCheck();
}

} // namespace web
