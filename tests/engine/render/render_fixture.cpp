/*
 * Builds a fresh engine with an offscreen display for each test and supplies the scene pieces and
 * pixel comparison the render tests share. SetUp must run before any helper, since objects are
 * created in the engine it makes and Render uses both the engine and its display. TearDown then
 * clears the state held outside the engine.
 */
#include "tests/engine/render/render_fixture.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"

#include <cstdlib>

namespace render_test
{
using namespace engine;

void RenderFixture::SetUp()
{
    engine_ = std::make_unique<Engine>();
    RenderSettings settings;
    settings.headless = true;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    display_ = &Display::Install(*engine_, settings);
}

void RenderFixture::TearDown()
{
    // The engine goes first, then the static Screen and SortingLayers state, which would otherwise
    // carry one test's changes into the next.
    engine_.reset();
    Screen::Reset();
    SortingLayers::Reset();
}

Camera& RenderFixture::AddCamera(Color background)
{
    SceneObject& object = SceneObject::Create("Main Camera");
    object.SetTag(Camera::MAIN_CAMERA_TAG);
    object.GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
    Camera& camera = object.AddComponent<Camera>();
    camera.SetOrthographicSize(ORTHO_SIZE);
    camera.SetBackgroundColor(background);
    return camera;
}

std::shared_ptr<Sprite> RenderFixture::SolidSprite(Color color, int widthPx, int heightPx)
{
    // The sprite's 10 pixels per unit match the camera's scale, so at scale 1 a texture pixel
    // covers one screen pixel.
    return Sprite::Create(Texture::Solid(widthPx, heightPx, color), {}, {0.5f, 0.5f}, 10.0f);
}

SpriteRenderer& RenderFixture::AddSprite(const std::string& name, std::shared_ptr<Sprite> sprite,
                                         Vec3 position)
{
    SceneObject& object = SceneObject::Create(name);
    object.GetTransform().SetPosition(position);
    SpriteRenderer& renderer = object.AddComponent<SpriteRenderer>();
    renderer.SetSprite(std::move(sprite));
    return renderer;
}

FramePixels RenderFixture::Render()
{
    // Reading back costs a frame of engine time, so two calls in a row show moments one frame
    // apart.
    engine_->StepFrames(1);
    return display_->ReadPixels();
}

::testing::AssertionResult SameColor(Color actual, Color expected, int tolerance)
{
    // Comparing bytes hides float differences too small to change a stored pixel. Alpha counts
    // like the other channels.
    const int a[4] = {Color::ToByte(actual.r), Color::ToByte(actual.g), Color::ToByte(actual.b),
                      Color::ToByte(actual.a)};
    const int e[4] = {Color::ToByte(expected.r), Color::ToByte(expected.g), Color::ToByte(expected.b),
                      Color::ToByte(expected.a)};
    // The first channel out of tolerance ends the check, but the message lists all four of both
    // colours.
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - e[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "colour (" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << "), expected ("
                   << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace render_test
