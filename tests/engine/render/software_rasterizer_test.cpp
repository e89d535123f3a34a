#include "engine/render/software_rasterizer.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
using namespace engine;

struct Surface
{
    explicit Surface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888))
    {
    }
    ~Surface() { SDL_FreeSurface(s); }
    std::uint32_t At(int x, int y) const
    {
        return static_cast<const std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
    }
    SDL_Surface* s;
};

/// A random scene of textured, tinted, turned and clipped triangles and fills.
void DrawScene(SoftwareRasterizer& r, const SDL_Surface* texture)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> pos(-20.0f, 420.0f), col(0.0f, 1.0f);
    r.Clear({0.1f, 0.2f, 0.3f, 1.0f});
    for (int i = 0; i < 200; ++i)
    {
        if (i % 50 == 25)
            r.SetClip({50, 60, 300, 310});
        if (i % 50 == 45)
            r.ResetClip();
        RasterVertex v[3];
        for (RasterVertex& p : v)
            p = {pos(random),
                 pos(random),
                 col(random) * 16,
                 col(random) * 16,
                 {col(random), col(random), col(random), col(random)}};
        if (i % 3 == 0)
            v[1].color = v[2].color = v[0].color;
        r.DrawTriangle(i % 4 == 0 ? nullptr : texture, v[0], v[1], v[2]);
        if (i % 10 == 0)
            r.FillRect(pos(random), pos(random), pos(random) + 40, pos(random) + 40,
                       {col(random), 0, 0, col(random)}, i % 20 == 0);
    }
}

TEST(SoftwareRasterizerTest, BandsOfThreadsDrawTheSamePictureAsOneThread)
{
    Surface texture(16, 16);
    for (int i = 0; i < 256; ++i)
        static_cast<std::uint32_t*>(texture.s->pixels)[i] =
            (static_cast<std::uint32_t>(i % 7 * 40) << 24) | (i * 0x010305u);
    Surface one(400, 400), many(400, 400);
    SoftwareRasterizer single(one.s, 1);
    SoftwareRasterizer banded(many.s, 8);
    DrawScene(single, texture.s);
    DrawScene(banded, texture.s);
    EXPECT_GT(banded.PendingCommands(), 100u) << "drawing waits for the flush";
    single.Flush();
    banded.Flush();
    EXPECT_EQ(banded.PendingCommands(), 0u);
    EXPECT_EQ(std::memcmp(one.s->pixels, many.s->pixels, static_cast<std::size_t>(one.s->pitch) * 400), 0);
}

TEST(SoftwareRasterizerTest, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    Surface target(64, 64);
    SoftwareRasterizer r(target.s, 1);
    r.Clear(Color::Black());
    // A half-transparent white quad turned by an odd angle, as two triangles: any pixel drawn
    // twice would be brighter, any gap black.
    const Color half{1, 1, 1, 0.5f};
    const RasterVertex q[4] = {{10.3f, 5.1f, 0, 0, half},
                               {55.7f, 12.9f, 0, 0, half},
                               {48.2f, 58.6f, 0, 0, half},
                               {3.9f, 50.2f, 0, 0, half}};
    r.DrawTriangle(nullptr, q[0], q[1], q[2]);
    r.DrawTriangle(nullptr, q[0], q[2], q[3]);
    r.Flush();
    int covered = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const std::uint32_t p = target.At(x, y);
            const std::uint32_t red = (p >> 16) & 0xFF;
            ASSERT_TRUE(red == 0 || red == 128) << x << "," << y << ": " << red;
            covered += red == 128;
        }
    EXPECT_NEAR(covered, 2092, 8) << "the quad's area (shoelace: 2092.5 pixels)";
    EXPECT_EQ((target.At(29, 31) >> 16) & 0xFF, 128u) << "the shared diagonal's middle";
}

TEST(SoftwareRasterizerTest, TexturesStayAliveUntilTheFlush)
{
    Surface target(8, 8);
    SoftwareRasterizer r(target.s, 1);
    SDL_Surface* texture = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(texture, nullptr, 0xFF00FF00u);
    const Color white = Color::White();
    r.DrawTriangle(texture, {0, 0, 0, 0, white}, {8, 0, 2, 0, white}, {0, 8, 0, 2, white});
    SDL_FreeSurface(texture); // the owner lets go before the picture is drawn
    r.Flush();
    EXPECT_EQ(target.At(1, 1), 0xFF00FF00u);
}

TEST(SoftwareRasterizerTest, ClipsAndBlends)
{
    Surface target(20, 10);
    SoftwareRasterizer r(target.s, 1);
    r.Clear({0, 0, 1, 1});
    r.SetClip({5, 0, 10, 10});
    r.FillRect(0, 0, 20, 10, {1, 0, 0, 0.5f}, true);
    r.ResetClip();
    r.FillRect(15, 0, 20, 10, {0, 1, 0, 1}, false);
    r.Flush();
    EXPECT_EQ(target.At(2, 5), 0xFF0000FFu);
    EXPECT_EQ(target.At(7, 5), 0xFF80007Fu) << "half red over blue";
    EXPECT_EQ(target.At(12, 5), 0xFF0000FFu);
    EXPECT_EQ(target.At(17, 5), 0xFF00FF00u);
}

} // namespace

namespace
{
/// One frame of a board: a clear, a background square in `background`, a textured square at
/// `x`, and `extra` more squares.
void DrawBoardFrame(SoftwareRasterizer& r, const SDL_Surface* texture, Color background, float x, int extra)
{
    r.Clear({0, 0, 0, 1});
    r.FillRect(0, 0, 200, 200, background, false);
    auto square = [&](float left, float top)
    {
        const RasterVertex a{left, top, 0, 0, Color::White()}, b{left + 60, top, 16, 0, Color::White()},
            c{left + 60, top + 60, 16, 16, Color::White()}, d{left, top + 60, 0, 16, Color::White()};
        r.DrawTriangle(texture, a, b, c);
        r.DrawTriangle(texture, a, c, d);
    };
    square(20, 20);
    square(x, 90);
    for (int i = 0; i < extra; ++i)
        square(30.0f + 15.0f * static_cast<float>(i), 130);
}
} // namespace

// Frame after frame the kept picture of an unchanged start is used, taken again when the
// start changes, and never shows what a frame no longer draws: every frame equals the plain
// drawing of the same commands.
TEST(SoftwareRasterizerTest, FramesFromTheKeptPictureEqualThePlainDrawing)
{
    Surface texture(16, 16);
    for (int i = 0; i < 256; ++i)
        static_cast<std::uint32_t*>(texture.s->pixels)[i] =
            (static_cast<std::uint32_t>(i * 37 % 256) << 24) | (i * 0x030507u);
    struct Frame
    {
        Color background;
        float x;
        int extra;
        bool restored; ///< expected to start from the kept picture
    };
    const Color sand{0.9f, 0.8f, 0.6f, 1}, sky{0.4f, 0.6f, 0.9f, 1};
    const Frame frames[] = {
        {sand, 50, 2, false}, // nothing kept yet
        {sand, 60, 2, false}, // the start repeats: kept now
        {sand, 70, 2, true},  {sand, 70, 0, true}, // fewer squares: the old ones must not show
        {sky, 70, 0, false},                       // the background changed
        {sky, 80, 3, false},  {sky, 90, 3, true},
    };
    Surface fast(200, 200), plain(200, 200);
    SoftwareRasterizer fastRaster(fast.s, 1);
    SoftwareRasterizer::SetReferencePath(true);
    SoftwareRasterizer plainRaster(plain.s, 1);
    SoftwareRasterizer::SetReferencePath(false);
    int index = 0;
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(index++);
        DrawBoardFrame(fastRaster, texture.s, f.background, f.x, f.extra);
        fastRaster.Flush();
        EXPECT_EQ(fastRaster.RestoredCommands() > 0, f.restored);
        SoftwareRasterizer::SetReferencePath(true);
        DrawBoardFrame(plainRaster, texture.s, f.background, f.x, f.extra);
        plainRaster.Flush();
        SoftwareRasterizer::SetReferencePath(false);
        EXPECT_EQ(std::memcmp(fast.s->pixels, plain.s->pixels, static_cast<std::size_t>(fast.s->pitch) * 200), 0);
    }
}
