/** @file
 * The two drawing back-ends behind `RenderContext` draw the same picture for the same calls:
 * the software rasterizer into a surface, and the SDL-renderer back-end (here over SDL's own
 * software renderer on a surface, the same calls a GPU renderer gets). Plain fills blended and
 * replacing, nested clips, a textured quad read from the bottom-left, vertex colours and a
 * batch broken by a clip, sampled away from the edges (the two rasterize edges differently).
 */
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"

#include <SDL.h>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
using namespace engine;

constexpr int W = 100;
constexpr int H = 120;

/// The colour of pixel (x, y) counted from the bottom-left, alpha left out.
Color PixelAt(const SDL_Surface& s, int x, int y)
{
    const auto* row =
        static_cast<const std::uint8_t*>(s.pixels) + static_cast<std::ptrdiff_t>(H - 1 - y) * s.pitch;
    std::uint32_t argb;
    std::memcpy(&argb, row + x * 4, 4);
    return Color::FromBytes(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                            static_cast<std::uint8_t>(argb), 255);
}

void Draw(RenderContext& c, const std::shared_ptr<Texture>& halves)
{
    c.Clear({0, 0, 1, 1});
    c.FillRect({10, 10, 30, 20}, {1, 0, 0, 0.5f});     // blended over blue
    c.FillRect({50, 10, 20, 20}, {0, 1, 0, 1}, false); // replacing
    c.PushClip({0, 40, 40, 40});
    c.PushClip({20, 60, 40, 40}); // 20..40 × 60..80
    c.FillRect({0, 0, W, H}, {1, 1, 0, 1});
    c.PopClip();
    c.PopClip();
    // Bottom half of the texture green, top half red: uv (0, 0) is its bottom-left.
    c.DrawTexture(halves.get(), {60, 40, 20, 40}, {0, 0, 1, 1}, Color::White());
    const Vertex tri[3] = {
        {{10, 90}, {1, 0, 0, 1}, {}}, {{40, 90}, {1, 0, 0, 1}, {}}, {{10, 115}, {1, 0, 0, 1}, {}}};
    c.DrawTriangles(nullptr, tri);
    c.PushClip({50, 90, 40, 25});
    c.DrawTexture(halves.get(), {40, 90, 60, 30}, {0, 0, 0.5f, 0.4f},
                  {1, 1, 1, 0.5f}); // green, half over blue
    c.PopClip();
}

struct Sample
{
    const char* what;
    int x, y;
    Color color;
};

TEST(RenderBackends, BothDrawTheSamePictureForTheSameCalls)
{
    // 8 × 8 texels, rows from the top: four red, four green.
    std::array<std::uint8_t, 8 * 8 * 4> rgba{};
    for (int i = 0; i < 64; ++i)
    {
        rgba[static_cast<std::size_t>(i) * 4 + (i < 32 ? 0 : 1)] = 255;
        rgba[static_cast<std::size_t>(i) * 4 + 3] = 255;
    }
    const auto halves = Texture::FromRgba(8, 8, rgba.data(), "halves");
    const Sample samples[] = {
        {"blended red over blue", 25, 20, {0.5f, 0, 0.5f, 1}},
        {"replaced by green", 60, 20, {0, 1, 0, 1}},
        {"inside both clips", 30, 70, {1, 1, 0, 1}},
        {"inside the outer clip only", 10, 50, {0, 0, 1, 1}},
        {"inside the inner clip only", 50, 70, {0, 0, 1, 1}},
        {"texture bottom", 70, 45, {0, 1, 0, 1}},
        {"texture top", 70, 75, {1, 0, 0, 1}},
        {"triangle", 15, 95, {1, 0, 0, 1}},
        {"beside the triangle", 38, 112, {0, 0, 1, 1}},
        {"clipped texture, half green over blue", 70, 100, {0, 0.5f, 0.5f, 1}},
        {"left of its clip", 45, 100, {0, 0, 1, 1}},
    };

    for (const bool software : {true, false})
    {
        SCOPED_TRACE(software ? "software rasterizer" : "SDL renderer");
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(target, nullptr);
        SDL_Renderer* renderer = software ? nullptr : SDL_CreateSoftwareRenderer(target);
        ASSERT_TRUE(software || renderer) << SDL_GetError();
        {
            std::unique_ptr<RenderContext> c = software
                                                   ? std::make_unique<RenderContext>(target, 901)
                                                   : std::make_unique<RenderContext>(renderer, 902, W, H);
            EXPECT_EQ(c->IsSoftware(), software);
            EXPECT_EQ(c->Native(), renderer);
            c->BeginFrame();
            Draw(*c, halves);
            c->EndFrame();
            // Clear, the first plain batch, the replacing fill, the clipped fill, the texture,
            // the triangle, the clipped texture: the same batches on both.
            EXPECT_EQ(c->FrameStats().drawCalls, 7);
            EXPECT_EQ(c->FrameStats().textureSwitches, 1);
            EXPECT_EQ(c->FrameStats().triangles, 11);
        }
        if (renderer)
        {
            SDL_RenderFlush(renderer);
            SDL_DestroyRenderer(renderer);
        }
        for (const Sample& s : samples)
            EXPECT_TRUE(render_test::SameColor(PixelAt(*target, s.x, s.y), s.color, 3)) << s.what;
        SDL_FreeSurface(target);
    }
}

} // namespace
