#include "engine/render/software_rasterizer.h"

#include <SDL.h>
#include <cmath>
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
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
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
/// One frame of a board: a clear, a background square in `background`, a small textured square,
/// a big one at `x` (most of the picture: what changes is drawn in full), and `extra` more
/// small squares.
void DrawBoardFrame(SoftwareRasterizer& r, const SDL_Surface* texture, Color background, float x, int extra)
{
    r.Clear({0, 0, 0, 1});
    r.FillRect(0, 0, 200, 200, background, false);
    auto square = [&](float left, float top, float size)
    {
        const RasterVertex a{left, top, 0, 0, Color::White()}, b{left + size, top, 16, 0, Color::White()},
            c{left + size, top + size, 16, 16, Color::White()}, d{left, top + size, 0, 16, Color::White()};
        r.DrawTriangle(texture, a, b, c);
        r.DrawTriangle(texture, a, c, d);
    };
    square(20, 20, 60);
    square(x, 40, 150);
    for (int i = 0; i < extra; ++i)
        square(30.0f + 15.0f * static_cast<float>(i), 130, 60);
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
        {sand, 70, 2, true},
        {sand, 70, 0, true}, // fewer squares: the old ones must not show,
                             // drawn again from the kept picture
        {sky, 70, 0, false}, // the background changed
        {sky, 80, 3, false},
        {sky, 90, 3, true},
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
        EXPECT_EQ(std::memcmp(fast.s->pixels, plain.s->pixels, static_cast<std::size_t>(fast.s->pitch) * 200),
                  0);
    }
}

namespace
{
/// A sprite of a frame: a turned, scaled square of the texture.
struct Square
{
    float x, y, size, degrees;
    bool tinted = false;
};

void DrawSquares(SoftwareRasterizer& r, const SDL_Surface* texture, const std::vector<Square>& squares,
                 bool clear = true)
{
    if (clear)
        r.Clear({0.2f, 0.1f, 0.1f, 1});
    for (const Square& s : squares)
    {
        const float c = std::cos(s.degrees * 0.0174533f) * s.size * 0.5f;
        const float n = std::sin(s.degrees * 0.0174533f) * s.size * 0.5f;
        const Color color = s.tinted ? Color{1.0f, 0.6f, 0.3f, 0.8f} : Color::White();
        const RasterVertex a{s.x - c + n, s.y - n - c, 0, 0, color},
            b{s.x + c + n, s.y + n - c, 16, 0, color}, d{s.x + c - n, s.y + n + c, 16, 16, color},
            e{s.x - c - n, s.y - n + c, 0, 16, color};
        r.DrawTriangle(texture, a, b, d);
        r.DrawTriangle(texture, a, d, e);
    }
}

/// Fills a texture of 16 × 16 texels with every alpha (clear, opaque and in between).
void FillNoise(Surface& texture)
{
    std::mt19937 random(11);
    for (int i = 0; i < 256; ++i)
    {
        const std::uint32_t alpha = i % 5 == 0 ? 0 : i % 3 == 0 ? 255 : random() % 256;
        static_cast<std::uint32_t*>(texture.s->pixels)[i] = (alpha << 24) | (random() & 0xFFFFFF);
    }
}
} // namespace

// Frame after frame only the tiles of what changed are drawn again, and every frame equals the
// plain drawing of its commands: a big turned sprite under the changes is drawn again in part,
// its texel steps counted from its own edge.
TEST(SoftwareRasterizerTest, OnlyWhatChangedIsDrawnAgain)
{
    Surface texture(16, 16);
    FillNoise(texture);
    // 480 × 400 pixels: 8 × 13 tiles.
    const Square under{240, 200, 380, 17.0f};
    const Square a{60, 60, 40, 5.0f}, b{300, 250, 50, 33.0f}, c{120, 300, 36, 71.0f, true};
    struct Frame
    {
        const char* name;
        std::vector<Square> squares;
        bool small; ///< expected to draw less than a quarter of the picture
    };
    const Frame frames[] = {
        {"first", {under, a, b, c}, false},
        {"the same", {under, a, b, c}, true},
        {"one moved by a hair", {under, {60.01f, 60, 40, 5.0f}, b, c}, true},
        {"one turned", {under, a, {300, 250, 50, 34.0f}, c}, true},
        {"one added between", {under, a, {90, 140, 30, 10.0f}, b, c}, true},
        {"one removed", {under, a, b}, true},
        {"two swapped in order", {under, b, a}, true},
        {"the one under moved", {{241, 200, 380, 17.0f}, b, a}, false},
    };
    Surface fast(480, 400), plain(480, 400);
    SoftwareRasterizer fastRaster(fast.s, 2);
    SoftwareRasterizer::SetReferencePath(true);
    SoftwareRasterizer plainRaster(plain.s, 1);
    SoftwareRasterizer::SetReferencePath(false);
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.name);
        DrawSquares(fastRaster, texture.s, f.squares);
        fastRaster.Flush();
        if (f.small)
            EXPECT_LT(fastRaster.RedrawnPixels(), 480u * 400u / 4);
        else
            EXPECT_GT(fastRaster.RedrawnPixels(), 480u * 400u / 2);
        SoftwareRasterizer::SetReferencePath(true);
        DrawSquares(plainRaster, texture.s, f.squares);
        plainRaster.Flush();
        SoftwareRasterizer::SetReferencePath(false);
        EXPECT_EQ(std::memcmp(fast.s->pixels, plain.s->pixels, static_cast<std::size_t>(fast.s->pitch) * 400),
                  0);
    }
    DrawSquares(fastRaster, texture.s, {{241, 200, 380, 17.0f}, b, a});
    fastRaster.Flush();
    EXPECT_EQ(fastRaster.RedrawnPixels(), 0u) << "nothing changed";
}

// Without a clear, what the target showed stays under the drawing (strips are drawn in
// scratch rows: they start from the target's pixels).
TEST(SoftwareRasterizerTest, DrawingWithoutAClearKeepsWhatTheTargetHad)
{
    Surface texture(16, 16);
    FillNoise(texture);
    Surface fast(130, 70), plain(130, 70);
    for (int i = 0; i < 130 * 70; ++i)
        static_cast<std::uint32_t*>(fast.s->pixels)[i] = static_cast<std::uint32_t*>(plain.s->pixels)[i] =
            0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    SoftwareRasterizer fastRaster(fast.s, 1);
    SoftwareRasterizer::SetReferencePath(true);
    SoftwareRasterizer plainRaster(plain.s, 1);
    DrawSquares(plainRaster, texture.s, {{60, 35, 50, 20.0f}}, false);
    plainRaster.Flush();
    SoftwareRasterizer::SetReferencePath(false);
    DrawSquares(fastRaster, texture.s, {{60, 35, 50, 20.0f}}, false);
    fastRaster.Flush();
    EXPECT_EQ(fast.At(2, 2), plain.At(2, 2));
    EXPECT_EQ(std::memcmp(fast.s->pixels, plain.s->pixels, static_cast<std::size_t>(fast.s->pitch) * 70), 0);
}

// Every way of blending a row that this processor has (four, eight or sixteen pixels at a
// time) gives the plain drawing's picture: rows of every length, so every kind of last block,
// from texels clear, opaque and in between, scaled up and down and turned.
TEST(SoftwareRasterizerTest, EveryWayOfBlendingRowsGivesThePlainPicture)
{
    using Kernel = SoftwareRasterizer::SpanKernel;
    Surface texture(16, 16);
    FillNoise(texture);
    std::vector<Square> squares;
    for (int i = 0; i < 60; ++i)
        squares.push_back({20.0f + static_cast<float>(i * 37 % 260), 20.0f + static_cast<float>(i * 53 % 200),
                           3.0f + static_cast<float>(i * 29 % 150), static_cast<float>(i * 13), i % 7 == 3});
    Surface plain(300, 240);
    SoftwareRasterizer::SetReferencePath(true);
    SoftwareRasterizer plainRaster(plain.s, 1);
    DrawSquares(plainRaster, texture.s, squares);
    plainRaster.Flush();
    SoftwareRasterizer::SetReferencePath(false);

    const Kernel widest = SoftwareRasterizer::ActiveSpanKernel();
    for (const Kernel kernel : {Kernel::Portable, Kernel::Avx2, Kernel::Avx512})
    {
        if (kernel > widest)
            break;
        SCOPED_TRACE(static_cast<int>(kernel));
        SoftwareRasterizer::LimitSpanKernel(kernel);
        Surface fast(300, 240);
        SoftwareRasterizer fastRaster(fast.s, 1);
        DrawSquares(fastRaster, texture.s, squares);
        fastRaster.Flush();
        EXPECT_EQ(std::memcmp(fast.s->pixels, plain.s->pixels, static_cast<std::size_t>(fast.s->pitch) * 240),
                  0);
    }
    SoftwareRasterizer::LimitSpanKernel(Kernel::Avx512);
}
