/** @file
 * Game benchmarks: one frame of physics and game logic with 100 fruits in the box, and the
 * same frame with headless rendering at 1080 × 1920 (the software renderer), three boards:
 *  - in play: the pile after ten seconds, every fruit still settling by a hair each frame (as
 *    in a game, where every drop wakes the pile): all of the box is drawn again;
 *  - turning: every fruit picture turning by a degree a frame (nothing drawn is the same two
 *    frames running but the background and the box);
 *  - asleep: the bodies put to sleep (a pile left alone for a minute): nothing changes, and
 *    only what changed is drawn.
 * Argument 1 draws by the plain path that the picture tests compare with (no kept picture,
 * everything drawn every frame, one pixel at a time, no strips, a band per hardware thread),
 * for the ratio; argument 2 draws by the new path blending at most eight pixels at a time (on
 * processors that have sixteen). Counters: draw calls and texture switches of the last frame
 * (batches: the same in every path) and the share of the picture drawn again.
 */
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body_2d.h"
#include "engine/render/display.h"
#include "engine/render/render_context.h"
#include "engine/render/software_rasterizer.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_boot.h"
#include "game/game_ctrl.h"
#include "game/game_session.h"
#include "game/level_ctrl.h"

#include <benchmark/benchmark.h>
#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace engine;

namespace
{
/// The real scene, headless, with `count` fruits dropped into the box and left to settle.
/// Merges are switched off so that the board keeps its 100 fruits.
class GameBench
{
public:
    GameBench(bool render, int count)
    {
        _dir = std::filesystem::temp_directory_path() / ("kelvaro-bench-game-" + std::to_string(getpid()));
        std::filesystem::create_directories(_dir);
        game::BootOptions boot;
        boot.dataDir = _dir;
        boot.seed = 7;
        boot.draw = render;
        boot.beforeLoad = [](game::GameBoot& started) { started.Session().IsForceEnd = true; };
        _boot = std::make_unique<game::GameBoot>(std::move(boot));
        _boot->Engine().StepFrames(70);

        game::LevelCtrl* level = game::GameCtrl::Instance().CurLevelCtrl();
        for (int i = 0; i < count; ++i)
        {
            game::BoxObj* box = level->InstantiateNewBoxObj(i % 5);
            box->GetTransform().SetLocalPosition(
                {-4.0f + static_cast<float>(i % 9), 6.0f + static_cast<float>(i / 9), 0});
            box->SetCurrentLevel(i % 5);
            box->SetCurrentState(game::BoxState::Normal);
            level->AddNewBox(*box);
            _models.push_back(box->modelObj);
        }
        // The board reaches over the fail line: the round goes on (the frame measured is one
        // of play, not of the result panel).
        if (game::CheckFail* fail = level->checkFailCtrl.Get())
            fail->CloseCheck();
        _boot->Engine().StepFrames(600); // settle
        assert(level->IsInGame());
    }

    ~GameBench()
    {
        _boot.reset();
        std::filesystem::remove_all(_dir);
    }

    Engine& GetEngine() { return _boot->Engine(); }

    /// Puts every fruit body to sleep, or wakes them all.
    void SetAsleep(bool asleep)
    {
        for (const auto& handle : game::GameCtrl::Instance().CurLevelCtrl()->LevelBoxList)
            if (game::BoxObj* box = handle.Get())
                if (auto* body = box->GetObject().GetComponent<RigidBody2D>())
                    asleep ? body->Sleep() : body->WakeUp();
    }

    /// Turns every fruit picture by `degrees` (the bodies stay where they are).
    void TurnPictures(float degrees)
    {
        for (const Handle<SceneObject>& model : _models)
            if (SceneObject* obj = model.Get())
                obj->GetTransform().SetLocalRotation(obj->GetTransform().LocalRotation() *
                                                     Quat::FromZDegrees(degrees));
    }

private:
    std::vector<Handle<SceneObject>> _models;
    std::filesystem::path _dir;
    std::unique_ptr<game::GameBoot> _boot;
};
} // namespace

static void BM_GameFrame100Fruits(benchmark::State& state)
{
    GameBench bench(false, 100);
    for (auto _ : state)
        bench.GetEngine().Frame(1.0f / 60.0f);
}
BENCHMARK(BM_GameFrame100Fruits)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

/// A rendered frame; range(0) the way of drawing: 0 the new path, 1 the old path, 2 the new
/// path blending eight pixels at a time at most; range(1) the board: 0 in play, 1 turning,
/// 2 asleep.
static void BM_RenderedFrame100Fruits(benchmark::State& state)
{
    const bool reference = state.range(0) == 1;
    const bool eightWide = state.range(0) == 2;
    const bool turning = state.range(1) == 1;
    const bool asleep = state.range(1) == 2;
    SoftwareRasterizer::SetReferencePath(reference);
    if (eightWide)
        SoftwareRasterizer::LimitSpanKernel(SoftwareRasterizer::SpanKernel::Avx2);
    {
        // One board for all variants: settling it takes 670 drawn frames.
        static GameBench bench(true, 100);
        bench.SetAsleep(asleep);
        bench.GetEngine().Frame(1.0f / 60.0f); // the first frame of the variant's drawing
        for (auto _ : state)
        {
            if (turning)
                bench.TurnPictures(1.0f);
            bench.GetEngine().Frame(1.0f / 60.0f);
        }
        const RenderContext::Stats& stats = Display::Instance()->LastFrameStats();
        state.counters["drawCalls"] = stats.drawCalls;
        state.counters["textureSwitches"] = stats.textureSwitches;
        state.counters["redrawn"] = static_cast<double>(stats.redrawnPixels) / (1080.0 * 1920.0);
        if (const char* shot = std::getenv("KELVARO_BENCH_SCREENSHOT"))
            Display::Instance()->Screenshot(shot);
    }
    SoftwareRasterizer::SetReferencePath(false);
    SoftwareRasterizer::LimitSpanKernel(SoftwareRasterizer::SpanKernel::Avx512);
    state.SetLabel(std::string(reference   ? "old path"
                               : eightWide ? "new path, 8 wide"
                                           : "new path") +
                   (turning  ? ", turning"
                    : asleep ? ", asleep"
                             : ", in play"));
}
BENCHMARK(BM_RenderedFrame100Fruits)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime() // drawn by several threads: wall time is what a player waits
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
