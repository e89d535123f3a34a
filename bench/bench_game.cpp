/** @file
 * Game benchmarks: one frame of physics and game logic with 100 fruits in the box, and the
 * same frame with headless rendering at 1080 × 1920 (the software renderer).
 */
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "engine/runtime/runtime.h"
#include "engine/store/prefs.h"
#include "foundation/random_generator.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "game/my_scene.h"

#include <benchmark/benchmark.h>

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
        Prefs::Open(_dir);
        AppPaths::SetPersistentDataPath(_dir);
        Resources::ClearRoots();
        Resources::AddDefaultRoots();
        Platform::Reset();
        PlatformOptions platform;
        platform.headless = true;
        platform.dataDir = _dir;
        Platform::InstallDesktop(platform);
        _engine = std::make_unique<Engine>();
        RuntimeSettings runtime;
        runtime.draw = render;
        InstallRuntime(*_engine, runtime);
        RandomGenerator::Shared().InitState(7);
        game::BoxObj::IsForceEnd = true;
        game::RegisterMyScene();
        SceneManager::LoadSceneNow(game::GameCtrl::SCENE_NAME);
        _engine->StepFrames(70);

        game::LevelCtrl* level = game::GameCtrl::sInstance->CurLevelCtrl();
        for (int i = 0; i < count; ++i)
        {
            game::BoxObj* box = level->InstantiateNewBoxObj(i % 5);
            box->GetTransform().SetLocalPosition({-4.0f + static_cast<float>(i % 9), 6.0f + static_cast<float>(i / 9), 0});
            box->SetCurrentLevel(i % 5);
            box->SetCurrentState(game::BoxState::Normal);
            level->AddNewBox(*box);
        }
        _engine->StepFrames(600); // settle
    }

    ~GameBench()
    {
        game::BoxObj::IsForceEnd = false;
        _engine.reset();
        Prefs::Close();
        Platform::Reset();
        std::filesystem::remove_all(_dir);
    }

    Engine& GetEngine() { return *_engine; }

private:
    std::filesystem::path _dir;
    std::unique_ptr<Engine> _engine;
};
} // namespace

static void BM_GameFrame100Fruits(benchmark::State& state)
{
    GameBench bench(false, 100);
    for (auto _ : state)
        bench.GetEngine().Frame(1.0f / 60.0f);
}
BENCHMARK(BM_GameFrame100Fruits)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

static void BM_RenderedFrame100Fruits(benchmark::State& state)
{
    GameBench bench(true, 100);
    for (auto _ : state)
        bench.GetEngine().Frame(1.0f / 60.0f);
}
BENCHMARK(BM_RenderedFrame100Fruits)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
