/** @file
 * A headless engine with a small offscreen display, and helpers to build and read scenes.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/math_types.h"
#include "engine/render/display.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace engine
{
class Camera;
class SceneObject;
class Sprite;
class SpriteRenderer;
class Texture;
} // namespace engine

namespace render_test
{

/// Render size of the fixture: 90 × 160 pixels, with a camera of orthographic size 8, so one
/// world unit is 10 pixels and the world origin is at pixel (45, 80).
constexpr int WIDTH = 90;
constexpr int HEIGHT = 160;
constexpr float ORTHO_SIZE = 8.0f;

class RenderFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A camera tagged "MainCamera" at (0, 0, -10) with a black background.
    engine::Camera& AddCamera(engine::Color background = engine::Color::Black());
    /// A sprite of `widthPx` × `heightPx` texture pixels in one colour, 10 pixels per unit.
    static std::shared_ptr<engine::Sprite> SolidSprite(engine::Color color, int widthPx = 20,
                                                       int heightPx = 20);
    /// An object at `position` with a sprite renderer showing `sprite`.
    engine::SpriteRenderer& AddSprite(const std::string& name, std::shared_ptr<engine::Sprite> sprite,
                                      engine::Vec3 position);
    /// Draws one frame and reads it back.
    engine::FramePixels Render();

    std::unique_ptr<engine::Engine> engine_;
    engine::Display* display_ = nullptr;
};

/// Colours compare by bytes, with `tolerance` per channel.
::testing::AssertionResult SameColor(engine::Color actual, engine::Color expected, int tolerance = 2);

} // namespace render_test
