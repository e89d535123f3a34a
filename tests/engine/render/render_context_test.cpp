/*
 * Draws through RenderContext inside a single frame and probes the resulting pixels for fills,
 * clips, nine-slices, triangles and rotated quads. DrawOnce carries each callback into the frame
 * as an overlay, so checks on the context's own state sit inside the callback and checks on pixels
 * come after it. The tests add no camera and expect black wherever nothing was drawn. Coordinates
 * are screen pixels counted from the bottom left. The last test checks the Affine2 arithmetic
 * alone, without an engine.
 */
#include "engine/core/debug_log.h"
#include "engine/render/render_context.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"

#include <SDL.h>

namespace
{
using namespace engine;
using namespace render_test;

// Every channel is 0 or 1, which maps to byte 0 or 255, so opaque fills can be compared with
// tolerance 0.
const Color RED = Color::Red();
const Color GREEN{0, 1, 0, 1};
const Color BLUE{0, 0, 1, 1};
const Color WHITE = Color::White();

/// Draws with `draw` through an overlay in one frame and reads the result.
class RenderContextTest : public RenderFixture
{
protected:
    // The overlay is removed before returning, so a later DrawOnce in the same test does not
    // repeat it, and a callback may capture the test's locals by reference.
    FramePixels DrawOnce(std::function<void(RenderContext&)> draw)
    {
        const int id = display_->AddOverlay(0, std::move(draw));
        FramePixels pixels = Render();
        display_->RemoveOverlay(id);
        return pixels;
    }
};

TEST_F(RenderContextTest, FillRectUsesBottomLeftPixels)
{
    // The rect is x, y, width, height with the far edges left out: it covers x 10 to 14 and y 20
    // to 22. The probes are two opposite corner pixels and the neighbours just beyond each side.
    const FramePixels pixels = DrawOnce([](RenderContext& c) { c.FillRect({10, 20, 5, 3}, RED); });
    EXPECT_TRUE(SameColor(pixels.At(10, 20), RED, 0));
    EXPECT_TRUE(SameColor(pixels.At(14, 22), RED, 0));
    EXPECT_TRUE(SameColor(pixels.At(15, 22), Color::Black(), 0));
    EXPECT_TRUE(SameColor(pixels.At(14, 23), Color::Black(), 0));
    EXPECT_TRUE(SameColor(pixels.At(9, 20), Color::Black(), 0));
    EXPECT_TRUE(SameColor(pixels.At(10, 19), Color::Black(), 0));
}

TEST_F(RenderContextTest, NestedClipsIntersectAndPopRestores)
{
    LogCapture log;
    const FramePixels pixels = DrawOnce(
        [](RenderContext& c)
        {
            c.PushClip({0, 0, 50, 50});
            c.PushClip({30, 30, 50, 50}); // narrowed to 30..50
            EXPECT_EQ(c.ClipDepth(), 2);
            EXPECT_EQ(*c.CurrentClip(), (Rect{30, 30, 20, 20}));
            // The fill covers the whole screen, so the shape of the red area comes from the clip
            // alone.
            c.FillRect({0, 0, 90, 160}, RED);
            c.PopClip();
            // This square lies outside the inner clip but inside the outer one, so it shows only
            // if the pop brought the outer clip back.
            c.FillRect({0, 0, 10, 10}, GREEN);
            // An empty intersection must stay a clip that blocks everything. Taken as "no clip",
            // it would let the blue fill cover the whole screen.
            c.PushClip({200, 200, 10, 10}); // outside: nothing at all may be drawn
            c.FillRect({0, 0, 90, 160}, BLUE);
            c.PopClip();
            c.PopClip();
            EXPECT_FALSE(c.CurrentClip().has_value());
            // Pixels here lie outside both earlier clips, so white appears only once clipping is
            // fully off.
            c.FillRect({80, 150, 10, 10}, WHITE);
        });
    EXPECT_TRUE(SameColor(pixels.At(30, 30), RED, 0));
    EXPECT_TRUE(SameColor(pixels.At(49, 49), RED, 0));
    EXPECT_TRUE(SameColor(pixels.At(50, 50), Color::Black(), 0));
    EXPECT_TRUE(SameColor(pixels.At(29, 40), Color::Black(), 0));
    EXPECT_TRUE(SameColor(pixels.At(5, 5), GREEN, 0));
    EXPECT_TRUE(SameColor(pixels.At(60, 100), Color::Black(), 0)) << "the empty clip let blue through";
    EXPECT_TRUE(SameColor(pixels.At(85, 155), WHITE, 0));
    EXPECT_EQ(log.Count(LogChannel::Warning), 0);
}

TEST_F(RenderContextTest, UnbalancedClipsAreClearedAtTheEndOfTheFrameWithAWarning)
{
    LogCapture log;
    // The clip is left pushed on purpose. The frame's pixels do not matter here, only the warning
    // and the state the next frame starts with.
    DrawOnce([](RenderContext& c) { c.PushClip({0, 0, 10, 10}); });
    EXPECT_TRUE(log.Contains("clip"));
    const FramePixels pixels = DrawOnce([](RenderContext& c) { c.FillRect({0, 0, 90, 160}, RED); });
    EXPECT_TRUE(SameColor(pixels.At(60, 100), RED, 0)) << "the next frame starts unclipped";
}

TEST_F(RenderContextTest, NineSliceKeepsCornersAndStretchesTheMiddle)
{
    // A 6 × 6 texture: a 2-pixel border in red (corners green), the middle blue.
    std::vector<std::uint8_t> rgba(6 * 6 * 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            // Columns and rows 0, 1, 4 and 5 are border, 2 and 3 are middle. The pattern is
            // symmetric, so the order of rows in the data makes no difference.
            const bool edgeX = x < 2 || x >= 4, edgeY = y < 2 || y >= 4;
            const Color c = edgeX && edgeY ? GREEN : (edgeX || edgeY) ? RED : BLUE;
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 6 + x) * 4)];
            p[0] = Color::ToByte(c.r), p[1] = Color::ToByte(c.g), p[2] = Color::ToByte(c.b), p[3] = 255;
        }
    auto texture = Texture::FromRgba(6, 6, rgba.data());
    // Point filtering keeps the colour bands from blending when stretched, which the exact
    // comparisons below rely on.
    texture->SetFilter(FilterMode::Point);
    auto sprite = Sprite::Create(texture, {}, {0.5f, 0.5f}, 100.0f, {2, 2, 2, 2});

    // Into 60 × 40 pixels with each border pixel 3 screen pixels: borders of 6.
    const FramePixels pixels = DrawOnce(
        [&](RenderContext& c) {
            // The target spans x 10 to 69 and y 10 to 49. Borders of 2 × 3 = 6 pixels leave the
            // middle at x 16 to 63 and y 16 to 43.
            c.DrawSliced(*sprite, {10, 10, 60, 40}, WHITE, 3.0f);
        });
    struct Probe
    {
        int x, y;
        Color expected;
    };
    // (15, 15) is the last pixel of the bottom-left corner and (17, 17) already belongs to the
    // middle, so a border of the wrong width fails. The two black probes lie just outside the left
    // and right edges.
    for (const Probe& p : {Probe{11, 11, GREEN},
                           {15, 15, GREEN},
                           {68, 48, GREEN},
                           {40, 12, RED},
                           {12, 30, RED},
                           {40, 30, BLUE},
                           {17, 17, BLUE},
                           {62, 42, BLUE},
                           {9, 30, Color::Black()},
                           {70, 30, Color::Black()}})
        EXPECT_TRUE(SameColor(pixels.At(p.x, p.y), p.expected, 0)) << p.x << "," << p.y;

    // Smaller than its borders: the borders shrink together, the middle vanishes.
    const FramePixels small = DrawOnce(
        [&](RenderContext& c) {
            // Two borders of 6 need 12 pixels but only 6 are there, so each shrinks to 3. Corners
            // then fill x and y 10 to 12 and 13 to 15, which puts both probes on green.
            c.DrawSliced(*sprite, {10, 10, 6, 6}, WHITE, 3.0f);
        });
    EXPECT_TRUE(SameColor(small.At(10, 10), GREEN, 0));
    EXPECT_TRUE(SameColor(small.At(15, 15), GREEN, 0));

    // Without the centre: a frame.
    const FramePixels frame = DrawOnce(
        [&](RenderContext& c) {
            // The final false leaves out the middle piece, so the background shows through while
            // the border is still drawn.
            c.DrawSliced(*sprite, {10, 10, 60, 40}, WHITE, 3.0f, Affine2::Identity(), false);
        });
    EXPECT_TRUE(SameColor(frame.At(40, 30), Color::Black(), 0));
    EXPECT_TRUE(SameColor(frame.At(40, 12), RED, 0));
}

TEST_F(RenderContextTest, TrianglesCarryVertexColoursAndUvFromTheBottomLeft)
{
    // Texture: bottom row red, top row green (rows from the top in the RGBA data).
    const std::uint8_t rgba[] = {0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    auto texture = Texture::FromRgba(2, 2, rgba);
    texture->SetFilter(FilterMode::Point);
    EXPECT_TRUE(SameColor(texture->GetPixel(0, 0), RED, 0)) << "GetPixel counts rows from the bottom";
    EXPECT_TRUE(SameColor(texture->GetPixel(1, 1), GREEN, 0));

    const FramePixels pixels = DrawOnce(
        [&](RenderContext& c)
        {
            // The quad is 40 pixels high for two texture rows, so red covers y 10 to 29 and green
            // y 30 to 49. The probes at 15 and 45 keep well away from the seam.
            const Vertex quad[4] = {{{10, 10}, WHITE, {0, 0}},
                                    {{50, 10}, WHITE, {1, 0}},
                                    {{50, 50}, WHITE, {1, 1}},
                                    {{10, 50}, WHITE, {0, 1}}};
            // Two triangles share the diagonal from vertex 0 to vertex 2.
            const int indices[6] = {0, 1, 2, 0, 2, 3};
            c.DrawTriangles(texture.get(), quad, indices);
            // An untextured triangle tinted blue, half transparent over black.
            const Vertex tri[3] = {{{60, 10}, {0, 0, 1, 0.5f}, {}},
                                   {{88, 10}, {0, 0, 1, 0.5f}, {}},
                                   {{60, 40}, {0, 0, 1, 0.5f}, {}}};
            // Without indices the vertices are taken in order, three to a triangle. That makes one
            // more, so the frame's count is 2 + 1 = 3.
            c.DrawTriangles(nullptr, tri);
            EXPECT_EQ(c.FrameStats().triangles, 3);
        });
    EXPECT_TRUE(SameColor(pixels.At(30, 15), RED, 0)) << "uv v=0 is the texture's bottom";
    EXPECT_TRUE(SameColor(pixels.At(30, 45), GREEN, 0));
    // Half of blue over black is 0.5, which falls between two byte values, so the blend gets a
    // small tolerance.
    EXPECT_TRUE(SameColor(pixels.At(64, 14), {0, 0, 0.5f, 1}, 3));
}

TEST_F(RenderContextTest, RotatedQuadTakesTheGeneralPath)
{
    // A 20 × 20 white square turned 45° about (45, 80): its corners reach 14 pixels out.
    const FramePixels pixels = DrawOnce(
        [](RenderContext& c)
        {
            // The right-hand factor applies first: the square turns about the origin and is then
            // moved. Corner (10, 10) goes to (0, 14.1) and lands at (45, 94.1), so the probe at y
            // = 92 is still inside.
            const Affine2 m = Affine2::Translation({45, 80}) * Affine2::Rotation(45.0f);
            c.DrawQuad(Texture::White().get(),
                       {m.Apply({-10, -10}), m.Apply({10, -10}), m.Apply({10, 10}), m.Apply({-10, 10})},
                       {0, 0, 1, 1}, WHITE);
        });
    EXPECT_TRUE(SameColor(pixels.At(45, 92), WHITE, 0)) << "the upper corner";
    EXPECT_TRUE(SameColor(pixels.At(55, 90), Color::Black(), 0)) << "outside the diamond, inside the square";
    EXPECT_TRUE(SameColor(pixels.At(45, 80), WHITE, 0));
}

TEST(Affine2Test, ComposesAndInverts)
{
    // Rotation together with unequal scales means the inverse has to undo the steps in reverse
    // order to bring the points back.
    const Affine2 m = Affine2::TRS({5, -3}, 30.0f, {2, 0.5f});
    const Affine2 inv = m.Inverse();
    for (const Vec2 p : {Vec2{0, 0}, Vec2{1, 2}, Vec2{-7, 3.5f}})
    {
        const Vec2 back = inv.Apply(m.Apply(p));
        EXPECT_NEAR(back.x, p.x, 1e-4f);
        EXPECT_NEAR(back.y, p.y, 1e-4f);
    }
    // Scaling first gives (2, 3), then the move gives (3, 4). The opposite order would give (4,
    // 6).
    const Vec2 q = (Affine2::Translation({1, 1}) * Affine2::Scaling({2, 3})).Apply({1, 1});
    EXPECT_EQ(q, (Vec2{3, 4}));
    EXPECT_TRUE(Affine2::Scaling({2, 3}).IsAxisAligned());
    EXPECT_FALSE(Affine2::Rotation(10).IsAxisAligned());
}

} // namespace
