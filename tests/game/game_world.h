/** @file
 * `TestWorld`: the real game scene "MyScene" in an engine of the test's own, driven by
 * fixed-step frames. It opens stored settings in a data folder (a fresh temporary one, or
 * one the test keeps so that a second world on it is the app started again), finds the
 * shipped sheets and the build's generated art, points the SDK at a statistics server of its
 * own on 127.0.0.1 and starts the game through the game's one boot (headless), as the app
 * does. Helpers press and drag through the input service as a
 * finger does, place fruits, step time and read the level and the reports that arrived.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/math_types.h"
#include "game/game_types.h"
#include "game/scene_layout.h"
#include "tests/support/stats_peer.h"
#include "tests/support/test_support.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace game
{
class BoxObj;
class CheckFail;
class GameBoot;
class LevelCtrl;
class SaveManager;
} // namespace game

namespace game_test
{

struct WorldOptions
{
    /// Draw every frame into the headless display (slower; only tests of pictures need it).
    bool render = false;
    /// The shared random generator's seed (launcher levels).
    std::uint32_t seed = 7;
    /// Render (screen) size in pixels: the size pointer positions are given in.
    int width = 1080;
    int height = 1920;
    /// Runs after the engine services are installed and before the scene loads: a test puts
    /// in its own platform stand-ins (clock, ad network) or stored settings here.
    std::function<void()> beforeLoad;
};

class TestWorld
{
public:
    /// Seconds of one frame: the game's 60 frames per second, one physics step each.
    static constexpr float DT = 1.0f / 60.0f;

    /// A world on a fresh temporary data folder.
    explicit TestWorld(WorldOptions options = {});
    /// A world on `dataDir`, which the caller keeps: a second world on the same folder is
    /// the app started again (stored settings closed and opened anew in between).
    explicit TestWorld(const std::filesystem::path& dataDir, WorldOptions options = {});
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    const std::filesystem::path& DataDir() const { return _dataDir; }
    /// The tuning values the scene was built from.
    const game::SceneLayout& Layout() const { return _layout; }
    engine::Engine& Engine();

    void StepFrames(int count);
    /// Steps whole frames until `seconds` of game time have passed (rounded to the nearest frame).
    void StepSeconds(double seconds);
    /// Steps frames until `done` is true, at most `maxFrames`; the frames stepped, or none.
    std::optional<int> StepUntil(const std::function<bool()>& done, int maxFrames);
    /// Game seconds since the engine started.
    static double Now();

    /// The running level of the current scene load (fails the test when there is none).
    game::LevelCtrl& RunningLevel() const;
    game::CheckFail& FailLine() const;
    game::SaveManager& Board() const;
    /// Waits for the first launcher fruit and the fail check (1.1 s after the scene start).
    void StartPlaying();

    /// A fruit of `level` in play at local (x, y) under the level's fruit root, made as the
    /// level makes fruits, in `state` (`Normal` falls, `Create` holds still).
    game::BoxObj& SpawnFruit(int level, float x, float y, game::BoxState state = game::BoxState::Normal);
    /// Local y of a fruit of `level` resting on the floor.
    float RestingY(int level) const;
    /// Half the picture width of a fruit of `level` (world units).
    float Radius(int level) const;

    /// The fruits in play that still exist, in list order.
    std::vector<game::BoxObj*> Fruits() const;
    int CountOfLevel(int level) const;
    /// The one fruit of `level` in play, or nullptr when there is not exactly one.
    game::BoxObj* OnlyFruitOfLevel(int level) const;

    /// True while the fail-line warning graphic is shown.
    bool WarningShown() const;

    /// Loads the scene again (what the result panel's restart does) and steps one frame.
    void ReloadScene();

    // A finger on the screen, through the input service -----------------------------------
    /// Screen pixels (bottom-left origin) of a world point, through the main camera.
    engine::Vec2 ScreenPoint(float worldX, float worldY) const;
    /// The screen point at the middle of a UI object of the HUD's canvas.
    static engine::Vec2 CentreOf(const engine::SceneObject& uiObject);
    /// A tap on the middle of a UI object (a button of a panel, ...).
    void TapOn(const engine::SceneObject& uiObject) { Tap(CentreOf(uiObject)); }
    /// A touch pressed at `screen` and released `holdFrames` frames later (0: in the same
    /// frame), then one frame stepped for the release.
    void Tap(engine::Vec2 screen, int holdFrames = 2);
    /// A touch pressed at `from`, moved in `frames` even steps to `to`, released there.
    void Drag(engine::Vec2 from, engine::Vec2 to, int frames = 12);

    // Reports --------------------------------------------------------------------------------
    /// The statistics server of this world (none when the test brought its own).
    testing_support::StatsPeer& Stats() { return *_stats; }
    /// Steps frames, each followed by the waits for the report queue and its posts, until
    /// the server has stored `count` reports of event code `event`; false after `maxFrames`.
    bool StepUntilReported(const std::string& event, std::size_t count, int maxFrames = 600);
    /// The reports of event code `event` the server has stored.
    std::size_t ReportedCount(const std::string& event) const;

private:
    void Start(WorldOptions options);

    std::unique_ptr<testing_support::StatsPeer> _stats;
    std::optional<testing_support::TempDir> _ownDir;
    std::filesystem::path _dataDir;
    game::SceneLayout _layout;
    std::unique_ptr<game::GameBoot> _boot;
};

} // namespace game_test
