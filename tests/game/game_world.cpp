/*
 * Boots the game headless for a test and then lets the test drive it frame by frame. Both
 * constructors end in `Start`, which brings up a statistics server if the SDK has no config file
 * yet, and then the boot. From there the helpers that move time go through `StepFrames`, so game
 * time advances in steps of `DT`. Touch helpers inject pointer states and step frames for the game
 * to react to them. Lookups go to the current scene, and most throw `std::logic_error` when what
 * they need is not there yet.
 */
#include "tests/game/game_world.h"

#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/rect_transform.h"
#include "engine/input/input.h"
#include "engine/net/web_request.h"
#include "engine/platform/platform.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/runtime/runtime.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "foundation/random_generator.h"
#include "foundation/resource_manager.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_boot.h"
#include "game/game_ctrl.h"
#include "game/game_stats.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "game/my_scene.h"
#include "game/save_manager.h"
#include "gamesdk/sdk_config.h"
#include "screens/main_menu.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace foundation;

namespace game_test
{

using game::BoxObj;
using game::LevelCtrl;

// The folder must exist before `Start` hands its path to the boot. As a member it also outlives
// the game, which the destructor ends first.
TestWorld::TestWorld(WorldOptions options) : _ownDir(std::in_place)
{
    _dataDir = _ownDir->Path();
    Start(options);
}

TestWorld::TestWorld(const std::filesystem::path& dataDir, WorldOptions options) : _dataDir(dataDir)
{
    Start(options);
}

void TestWorld::Start(WorldOptions options)
{
    // Reports go to a server of our own unless the test has pointed the SDK at its own.
    if (!GameSdk::SdkConfig::ConfigFile())
    {
        // Has to come before the boot, so that the game starts with the SDK already pointed at
        // this server.
        _stats = std::make_unique<testing_support::StatsPeer>();
        _stats->UseConfig();
    }
    // The game as the app starts it, headless.
    game::BootOptions boot;
    boot.dataDir = _dataDir;
    boot.seed = options.seed;
    boot.headless = true;
    boot.draw = options.render;
    boot.width = options.width;
    boot.height = options.height;
    // The boot calls this from inside its constructor, when `_boot` is still null: a test's hook
    // may use `Layout()`, but not `Engine()` or the stepping helpers.
    boot.beforeLoad = [this, before = std::move(options.beforeLoad)](game::GameBoot&)
    {
        _layout = game::SceneLayout::Load();
        if (before)
            before();
    };
    _boot = std::make_unique<game::GameBoot>(std::move(boot));
}

TestWorld::~TestWorld()
{
    // The game ends while its statistics server still exists; the other order would leave it
    // without one during its shutdown.
    _boot.reset();
    _stats.reset();
}

engine::Engine& TestWorld::Engine()
{
    return _boot->Engine();
}

void TestWorld::StepFrames(int count)
{
    Engine().StepFrames(count, DT);
}

void TestWorld::StepSeconds(double seconds)
{
    // Rounding matters because `DT` as a float is slightly above 1/60: 1.1 s divides to just under
    // 66, which a plain cast would cut to 65 frames.
    StepFrames(static_cast<int>(std::lround(seconds / DT)));
}

std::optional<int> TestWorld::StepUntil(const std::function<bool()>& done, int maxFrames)
{
    for (int frame = 1; frame <= maxFrames; ++frame)
    {
        // Steps before it asks, so a condition that already holds still costs one frame and
        // returns 1. With `maxFrames` 0 nothing is stepped or asked.
        StepFrames(1);
        if (done())
            return frame;
    }
    return std::nullopt;
}

double TestWorld::Now()
{
    return engine::Time::GameTime();
}

// Looked up afresh on each call, since `ReloadScene` brings in a new level; don't keep the
// reference across a reload.
LevelCtrl& TestWorld::RunningLevel() const
{
    game::GameCtrl* ctrl = game::GameCtrl::InstanceIfAny();
    LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    if (!level)
        throw std::logic_error("the scene has no running level (step a frame after loading it)");
    return *level;
}

game::CheckFail& TestWorld::FailLine() const
{
    game::CheckFail* fail = RunningLevel().checkFailCtrl.Get();
    if (!fail)
        throw std::logic_error("the running level has no fail line");
    return *fail;
}

game::SaveManager& TestWorld::Board() const
{
    game::SaveManager* save = game::SaveManager::InstanceIfAny();
    if (!save)
        throw std::logic_error("the scene has no board store");
    return *save;
}

void TestWorld::StartPlaying()
{
    // 66 frames, a little past the level's first refill at 1 s.
    StepSeconds(1.1);
    EXPECT_NE(RunningLevel().CurrentThrowBoxObj(), nullptr) << "no launcher fruit 1.1 s after the start";
    EXPECT_TRUE(FailLine().IsChecking()) << "the fail line is off 1.1 s after the start";
}

BoxObj& TestWorld::SpawnFruit(int level, float x, float y, game::BoxState state)
{
    LevelCtrl& running = RunningLevel();
    BoxObj* box = running.InstantiateNewBoxObj(level);
    if (!box)
        throw std::logic_error("no fruit template for level " + std::to_string(level));
    // Place, level and state are set before `AddNewBox`, so the level takes over a fruit that is
    // already complete.
    box->GetTransform().SetLocalPosition({x, y, 0.0f});
    box->SetCurrentLevel(level);
    box->SetCurrentState(state);
    running.AddNewBox(*box);
    return *box;
}

float TestWorld::Radius(int level) const
{
    // A scale of 15 gives half of `fruitTemplateSize`, and other scales follow in proportion: 7.5
    // gives a quarter of it.
    return game::LogicCtrl::Instance().GetFruitScale(level) / 15.0f * _layout.fruitTemplateSize * 0.5f;
}

float TestWorld::RestingY(int level) const
{
    // The collider is a little smaller than the picture (see the fruit template).
    return _layout.floorY + Radius(level) * 0.97f;
}

std::vector<BoxObj*> TestWorld::Fruits() const
{
    // A snapshot of raw pointers: frames stepped afterwards can merge or destroy these fruits, so
    // fetch the list again after stepping.
    std::vector<BoxObj*> out;
    for (const auto& h : RunningLevel().LevelBoxList)
        if (BoxObj* box = h.Get(); box && !box->GetObject().IsDestroyed())
            out.push_back(box);
    return out;
}

int TestWorld::CountOfLevel(int level) const
{
    int n = 0;
    for (BoxObj* box : Fruits())
        n += box->CurrentLevel() == level ? 1 : 0;
    return n;
}

BoxObj* TestWorld::OnlyFruitOfLevel(int level) const
{
    BoxObj* found = nullptr;
    for (BoxObj* box : Fruits())
    {
        if (box->CurrentLevel() != level)
            continue;
        // A second match gives nullptr just as no match does; `CountOfLevel` tells the two apart.
        if (found)
            return nullptr;
        found = box;
    }
    return found;
}

bool TestWorld::WarningShown() const
{
    // A missing menu or line counts as no warning, not as an error.
    game::MainMenu* menu = game::MainMenu::InstanceIfAny();
    engine::Animator* line = menu ? menu->deadLine.Get() : nullptr;
    return line && line->GetObject().ActiveSelf();
}

void TestWorld::ReloadScene()
{
    // The load is only requested here, so it takes the two frames below before `RunningLevel` can
    // find the new level.
    engine::SceneManager::LoadScene(game::GameCtrl::SCENE_NAME);
    StepFrames(1); // the load happens at the end of this frame
    StepFrames(1); // the new scene's start steps: the level is cloned and the board restored
}

engine::Vec2 TestWorld::ScreenPoint(float worldX, float worldY) const
{
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera)
        throw std::logic_error("the scene has no main camera");
    const engine::Vec3 p = camera->WorldToScreenPoint({worldX, worldY, 0.0f});
    return {p.x, p.y};
}

engine::Vec2 TestWorld::CentreOf(const engine::SceneObject& uiObject)
{
    const auto* rect = engine::GetRectTransform(uiObject);
    if (!rect)
        throw std::logic_error(uiObject.Name() + " is not a UI object");
    // The rectangle is in the object's own space, so its corner depends on the pivot: x -50 with
    // width 100 has its middle at 0, x 0 with the same width at 50.
    const engine::Rect r = rect->GetRect();
    // The HUD's canvas draws over the screen: its world space is the screen's pixels.
    const engine::Vec3 p = rect->TransformPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f});
    return {p.x, p.y};
}

void TestWorld::Tap(engine::Vec2 screen, int holdFrames)
{
    engine::Input& input = *engine::Input::Instance();
    // Press and release are separate injections, with `holdFrames` frames between them and one
    // after: the default tap takes three frames in all.
    input.InjectPointer(0, screen, true);
    if (holdFrames > 0)
        StepFrames(holdFrames);
    input.InjectPointer(0, screen, false);
    StepFrames(1);
}

void TestWorld::Drag(engine::Vec2 from, engine::Vec2 to, int frames)
{
    engine::Input& input = *engine::Input::Instance();
    input.InjectPointer(0, from, true);
    StepFrames(1);
    for (int i = 1; i <= frames; ++i)
    {
        // Starts at one step and ends at exactly 1, so the finger is at `to` for a frame while
        // still down. With the default 12 steps the drag takes 14 frames: press, 12 moves,
        // release.
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        input.InjectPointer(0, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, true);
        StepFrames(1);
    }
    input.InjectPointer(0, to, false);
    StepFrames(1);
}

bool TestWorld::StepUntilReported(const std::string& event, std::size_t count, int maxFrames)
{
    for (int frame = 0; frame < maxFrames; ++frame)
    {
        // `count` is a total for the server, not an increase since the call, so waiting for a
        // further report needs a higher number.
        if (ReportedCount(event) >= count)
            return true;
        StepFrames(1);
        EXPECT_TRUE(testing_support::StatsPeer::AwaitSdkWork()) << "the queue file worker is stuck";
    }
    // Counts once more, because a report from the last stepped frame arrives after the loop's last
    // check.
    return ReportedCount(event) >= count;
}

std::size_t TestWorld::ReportedCount(const std::string& event) const
{
    if (!_stats)
        throw std::logic_error("the test pointed the SDK at a server of its own");
    statsd::ReportFilter filter;
    filter.event = event;
    return _stats->Server().Store().List(filter).size();
}

} // namespace game_test
