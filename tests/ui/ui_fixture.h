/** @file
 * A headless engine for the framework's UI tests: the canvas, input and event systems and
 * silent audio on a 1080 × 1920 screen; the resources are the repository's `data/` (the
 * key-frame files) and a temporary folder with the button sound. Taps go through `Input`
 * and the event system, as a person's would.
 *
 * `MakeStack` builds the root object "Main" with a `LayerManager`, a canvas and a container
 * filling it, and the stack's default animation files.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/math_types.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace ui
{
class LayerManager;
} // namespace ui

namespace engine
{
class Input;
class RectTransform;
class SceneObject;
} // namespace engine

namespace ui_test
{

class UiFixture : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    /// "Main" with the stack, a canvas and a container that fills it.
    ui::LayerManager& MakeStack();
    /// A template root with a rect transform that fills its parent.
    engine::SceneObject& MakeLayerTemplate(const std::string& name);
    /// A UI child of `parent`: size and position relative to the parent's centre, with an image.
    engine::RectTransform& MakeBox(const std::string& name, engine::SceneObject& parent, engine::Vec2 size,
                                   engine::Vec2 position = {}, const std::string& tag = "Untagged");

    /// A pointer press and release at `screen` (pixels), a frame each.
    void TapAt(engine::Vec2 screen);
    /// The same at the centre of `object`'s rectangle.
    void Tap(const engine::SceneObject& object);
    void Step(int frames = 1) { engine_->StepFrames(frames, 1.0f / 60.0f); }
    /// Steps until `done` or `limit` frames; answers the frames stepped (limit + 1 when never).
    template <class Fn>
    int StepUntil(Fn&& done, int limit = 600)
    {
        for (int i = 1; i <= limit; ++i)
        {
            Step();
            if (done())
                return i;
        }
        return limit + 1;
    }
    /// The number of times the button sound started (its clip lasts 5 s: every start keeps a source).
    int ButtonSounds() const;

    std::unique_ptr<engine::Engine> engine_;
    engine::Input* input_ = nullptr;
    testing_support::TempDir resources_;
    ui::LayerManager* stack_ = nullptr;
    engine::SceneObject* canvas_ = nullptr;
    engine::SceneObject* container_ = nullptr;

private:
    std::vector<std::filesystem::path> _savedRoots;
};

} // namespace ui_test
