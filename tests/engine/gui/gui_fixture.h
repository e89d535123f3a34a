/** @file
 * A headless engine with the canvas system on a 1080 × 1920 screen, and helpers that build UI.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/math_types.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace engine
{
class Canvas;
class CanvasSystem;
class Image;
class RectTransform;
class SceneObject;
} // namespace engine

namespace gui_test
{

class GuiFixture : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    /// A root overlay canvas (scaler, raycaster) with `sortingOrder`.
    engine::SceneObject& MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0);
    /// A UI object centred on its parent's centre: anchors and pivot at the middle.
    engine::RectTransform& MakeRect(const std::string& name, engine::SceneObject& parent, engine::Vec2 size,
                                    engine::Vec2 position = {});
    /// The same with an image of `color`.
    engine::Image& MakeImage(const std::string& name, engine::SceneObject& parent, engine::Vec2 size,
                             engine::Vec2 position = {}, engine::Color color = engine::Color::White());

    std::unique_ptr<engine::Engine> engine_;
    engine::CanvasSystem* canvases_ = nullptr;
};

/// Vectors compare within `tolerance` per component.
::testing::AssertionResult Near(engine::Vec2 actual, engine::Vec2 expected, float tolerance = 1e-3f);
::testing::AssertionResult Near(engine::Vec3 actual, engine::Vec3 expected, float tolerance = 1e-3f);
::testing::AssertionResult Near(engine::Rect actual, engine::Rect expected, float tolerance = 1e-3f);

} // namespace gui_test
