/** @file
 * The UI animation engine: one frame of the manager stepping N key-frame animations (every
 * channel, looping), the parse of a layer's enter file (files are parsed at every start), and
 * one spring step.
 */
#include "anim/damping.h"
#include "anim/key_frame_animation.h"
#include "anim/ui_animation.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/resources/resources.h"

#include <benchmark/benchmark.h>

using namespace anim;

using namespace engine;

namespace
{
// Translate runs in groups of three, the other channels in pairs. At 24 each channel is back on
// its value at 0, 360 degrees being a full turn.
const char* const LOOP = R"({"translate_frames": [0, 0, 0, 12, 40, 10, 24, 0, 0, 0, 0, 0],
    "scale_frames": [0, 1, 12, 1.2, 24, 1, 0, 0], "rotate_frames": [0, 0, 24, 360, 0, 0],
    "alpha_frames": [0, 1, 12, "50%", 24, 1, 0, 0], "scale_px": 0.5, "scale_py": 0})";

const char* const LAYER_ENTER = R"({"anim_name": "layer_enter", "end_time": 9, "restore_on_end": true,
    "translate_frames": [0, 1080, 0, 9, 0, 0], "translate_interpolator": "ease-out 3",
    "alpha_frames": [0, "40%", 6, "100%"], "alpha_interpolator": "linear"})";
} // namespace

// Set-up stays outside the timed loop, so what counts is StepFrames(1): a whole engine frame, the
// Image components included. The animations must loop, or later iterations would have nothing left
// to step.
static void BM_ManagerFrameWithKeyFrameAnimations(benchmark::State& state)
{
    Engine engine;
    SceneObject& root = CreateUIObject("Root");
    for (int i = 0; i < state.range(0); ++i)
    {
        SceneObject& item = CreateUIObject("Item" + std::to_string(i), &root);
        item.AddComponent<Image>();
        UIAnimationManager::StartAnimation(TextAsset{"loop", LOOP}, item.GetTransform());
    }
    for (auto _ : state)
        engine.StepFrames(1);
    // Counts animation steps, so runs of different N compare per animation: 1000 iterations with
    // 100 items give 100000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ManagerFrameWithKeyFrameAnimations)->Arg(10)->Arg(100)->Arg(1000);

// The text is already in memory, so no file access is timed. DoNotOptimize keeps the unused result
// from being dropped.
static void BM_ParseLayerEnterFile(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyFrameAnimation::Parse(LAYER_ENTER));
}
BENCHMARK(BM_ParseLayerEnterFile);

static void BM_SpringStep(benchmark::State& state)
{
    Damping spring;
    spring.Tolerance = 1.0f;
    spring.SetFriction(0.0f, 30.0f);
    // Runs once, ahead of the loop: the timed calls carry on from one another.
    spring.Reset(0, 0, 1e9f);
    for (auto _ : state)
        benchmark::DoNotOptimize(spring.Next(1.0f / 60.0f));
}
BENCHMARK(BM_SpringStep);

BENCHMARK_MAIN();
