/** @file
 * Engine-loop benchmarks: per-frame overhead of idle components, and start-up to the first
 * frame of an empty scene (engine, stored settings, scene load, one frame).
 */
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/store/prefs.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

using namespace engine;

namespace
{
// DoNotOptimize leaves Update next to nothing to do, so the frame time is mostly the loop's own
// cost of reaching each component.
class Idle : public Component
{
protected:
    void Update(float) override { benchmark::DoNotOptimize(this); }
};
} // namespace

static void BM_FrameWithIdleComponents(benchmark::State& state)
{
    Engine engine;
    for (int i = 0; i < state.range(0); ++i)
        SceneObject::Create("Obj").AddComponent<Idle>();
    // Two untimed frames keep first-frame work out of the measurement.
    engine.StepFrames(2);
    for (auto _ : state)
        engine.Frame(1.0f / 60.0f);
    state.SetLabel(std::to_string(state.range(0)) + " objects");
}
BENCHMARK(BM_FrameWithIdleComponents)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The process id keeps simultaneous runs in separate folders. Iterations share one folder, so only
// the first opens it new.
static void BM_StartupToFirstFrame(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / ("kelvaro-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    SceneManager::Register("Empty", [] {});
    for (auto _ : state)
    {
        Prefs::Open(dir);
        {
            // The inner scope destroys the engine before Prefs::Close, because its end-of-frame
            // system commits to the store. That teardown and the close are timed too.
            Engine engine;
            engine.AddSystem(FramePhase::EndOfFrame, "prefs", [](float) { Prefs::CommitFrame(); });
            SceneManager::LoadSceneNow("Empty");
            engine.Frame(1.0f / 60.0f);
        }
        Prefs::Close();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
