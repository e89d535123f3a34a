/*
 * Checks the world bounds a sprite reports and the pixels it draws. The first test needs no
 * camera: it compares Bounds with rectangles worked out by hand. The other two add a black camera,
 * build the scene, render one frame and read single pixels back. In those frames a unit is 10
 * pixels, the world origin lies at pixel (45, 80) and y counts upwards, so an expected pixel can
 * be computed from a position in units.
 */
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"

namespace
{
using namespace engine;
using namespace render_test;

using SpriteRendererTest = RenderFixture;

TEST_F(SpriteRendererTest, BoundsFollowScalePivotAndRotation)
{
    struct Case
    {
        Vec2 pivot;
        Vec3 scale;
        float degrees;
        // World rectangle as left, bottom, width, height. With the pivot at the corner and a turn
        // of 180 degrees, the sprite reaches from (1, 2) back to (-3, 0), which gives {-3, 0, 4,
        // 2}.
        Rect bounds;
    };
    // A sprite of 40 × 20 pixels at 10 pixels per unit (4 × 2 units), object at (1, 2).
    const Case cases[] = {
        {{0.5f, 0.5f}, {1, 1, 1}, 0, {-1, 1, 4, 2}},   {{0.0f, 0.0f}, {1, 1, 1}, 0, {1, 2, 4, 2}},
        {{0.5f, 0.5f}, {0.5f, 2, 1}, 0, {0, 0, 2, 4}}, {{0.5f, 0.5f}, {1, 1, 1}, 90, {0, 0, 2, 4}},
        {{0.0f, 0.0f}, {1, 1, 1}, 180, {-3, 0, 4, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "pivot " << c.pivot.x << " scale " << c.scale.x << " rot " << c.degrees);
        auto sprite = Sprite::Create(Texture::Solid(40, 20, Color::White()), {}, c.pivot, 10.0f);
        SpriteRenderer& r = AddSprite("s", sprite, {1, 2, 0});
        r.GetTransform().SetLocalScale(c.scale);
        r.GetTransform().SetRotation(Quat::FromZDegrees(c.degrees));
        const Rect b = r.Bounds();
        // Turning goes through floating-point maths, so the edges are compared with a small
        // tolerance.
        EXPECT_NEAR(b.x, c.bounds.x, 1e-4f);
        EXPECT_NEAR(b.y, c.bounds.y, 1e-4f);
        EXPECT_NEAR(b.width, c.bounds.width, 1e-4f);
        EXPECT_NEAR(b.height, c.bounds.height, 1e-4f);
        // Each case makes its own object, removed before the next one starts.
        DestroyImmediate(&r.GetObject());
    }
}

TEST_F(SpriteRendererTest, ParentScaleAppliesAndNoSpriteDrawsNothing)
{
    AddCamera(Color::Black());
    SceneObject& parent = SceneObject::Create("parent");
    parent.GetTransform().SetLocalScale({2, 2, 1});
    SpriteRenderer& child = AddSprite("child", SolidSprite(Color::White()), {0, 0, 0});
    // False keeps the child's local values, so the parent's scale of 2 shows in its bounds and
    // pixels.
    child.GetObject().SetParent(&parent, false);
    EXPECT_NEAR(child.Bounds().width, 4.0f, 1e-5f);
    AddSprite("empty", nullptr, {3, 3, 0});
    const FramePixels pixels = Render();
    EXPECT_TRUE(SameColor(pixels.At(26, 61), Color::White(), 0)) << "4 units wide: x 25..65";
    EXPECT_TRUE(SameColor(pixels.At(24, 80), Color::Black(), 0));
}

TEST_F(SpriteRendererTest, SlicedModeKeepsTheBorderThickness)
{
    AddCamera(Color::Black());
    // 4 × 4 texture with a 1-pixel red border around a 2 × 2 white middle, 1 pixel per unit
    // (so a border pixel is 1 unit = 10 screen pixels).
    std::vector<std::uint8_t> rgba(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 3 || y == 3;
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 4 + x) * 4)];
            p[0] = 255, p[1] = border ? 0 : 255, p[2] = border ? 0 : 255, p[3] = 255;
        }
    auto texture = Texture::FromRgba(4, 4, rgba.data());
    // Point sampling keeps red and white unmixed, which the comparisons with zero tolerance need.
    texture->SetFilter(FilterMode::Point);
    auto sprite = Sprite::Create(texture, {}, {0.5f, 0.5f}, 1.0f, {1, 1, 1, 1});
    SpriteRenderer& panel = AddSprite("panel", sprite, {0, 0, 0});
    panel.SetDrawMode(SpriteRenderer::DrawMode::Sliced);
    panel.SetSize({8, 4}); // 80 × 40 pixels around (45, 80): x 5..85, y 60..100
    const FramePixels pixels = Render();
    EXPECT_TRUE(SameColor(pixels.At(10, 80), Color::Red(), 0)) << "left border, 10 pixels thick";
    // Plain stretching from 4 to 8 units would double the left border to x 5..25 and make this
    // pixel red; sliced, the border ends at x 15.
    EXPECT_TRUE(SameColor(pixels.At(16, 80), Color::White(), 0));
    EXPECT_TRUE(SameColor(pixels.At(45, 95), Color::Red(), 0)) << "top border";
    EXPECT_TRUE(SameColor(pixels.At(45, 88), Color::White(), 0));
    EXPECT_TRUE(SameColor(pixels.At(4, 80), Color::Black(), 0));
    EXPECT_NEAR(panel.Bounds().width, 8.0f, 1e-5f);
}

} // namespace
