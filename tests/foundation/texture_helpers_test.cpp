/** @file
 * Material rendering modes applied to a material, and the texture helpers: releases, copies,
 * opaque copies, JPEG files written through the asynchronous saver, the palette visualiser.
 */
#include "engine/core/engine.h"
#include "engine/render/texture.h"
#include "foundation/material.h"
#include "foundation/material_util.h"
#include "tests/support/test_support.h"

#include <SDL_image.h>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace foundation;

namespace
{
using engine::Color;
using engine::Texture;

// Applies each mode to a material and reads the result back from the properties, where blend
// factors appear as plain numbers: 1 is One, 5 is SrcAlpha and 10 is OneMinusSrcAlpha.
TEST(TextureHelpersTest, RenderingModesWriteTheirTable)
{
    struct Case
    {
        RenderingMode mode;
        int queue, src, dst, zWrite;
        const char* on;
    };
    for (const Case& c : {Case{RenderingMode::Opaque, -1, 1, 0, 1, ""},
                          {RenderingMode::Cutout, 2450, 1, 0, 1, "_ALPHATEST_ON"},
                          {RenderingMode::Fade, 3000, 5, 10, 0, "_ALPHABLEND_ON"},
                          {RenderingMode::Transparent, 3000, 1, 10, 0, "_ALPHAPREMULTIPLY_ON"}})
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Material m;
        // All three keywords start switched on, so the test also proves that a mode turns off
        // those it doesn't use.
        for (const char* k : {"_ALPHATEST_ON", "_ALPHABLEND_ON", "_ALPHAPREMULTIPLY_ON"})
            m.EnableKeyword(k);
        MaterialUtil::SetMaterialRenderingMode(m, c.mode);
        EXPECT_EQ(m.renderQueue, c.queue);
        EXPECT_EQ(m.GetFloat("_SrcBlend"), c.src);
        EXPECT_EQ(m.GetFloat("_DstBlend"), c.dst);
        EXPECT_EQ(m.GetFloat("_ZWrite"), c.zWrite);
        // An empty name means that no keyword may remain. Otherwise exactly one may, and the check
        // below says which.
        EXPECT_EQ(m.Keywords().size(), *c.on ? 1u : 0u);
        if (*c.on)
        {
            EXPECT_TRUE(m.IsKeywordEnabled(c.on));
        }
    }
}

TEST(TextureHelpersTest, CopiesAreIndependentAndReleasesShrinkWhatOthersHold)
{
    // The alpha of 128 is deliberate: with an opaque source, the copies that keep alpha and those
    // that drop it would look alike.
    auto source = Texture::Solid(8, 4, Color::FromBytes(10, 200, 30, 128), "src");
    auto copy = MaterialUtil::CopyTexture(*source, true);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->Width(), 8);
    EXPECT_EQ(copy->GetPixel(3, 2), source->GetPixel(3, 2));
    // The second argument decides about alpha: false forces it to 1, true keeps the pixel as it
    // was.
    auto opaque = MaterialUtil::CopyNonReadableTexture(*source, false, false);
    EXPECT_EQ(opaque->GetPixel(0, 0).a, 1.0f);
    EXPECT_EQ(MaterialUtil::CopyNonReadableTexture(*source, true, false)->GetPixel(0, 0),
              source->GetPixel(0, 0));

    // A second owner keeps the texture alive, so its state can still be inspected after the
    // release has cleared the first pointer.
    std::shared_ptr<Texture> held = copy;
    // With true the shared texture itself shrinks to 1x1, so anyone still holding it sees its
    // picture vanish. With false, further down, other holders keep the full 8 pixels of width.
    MaterialUtil::DestroyTexture(copy, true);
    EXPECT_FALSE(copy);
    EXPECT_EQ(held->Width(), 1);
    EXPECT_EQ(held->Height(), 1);
    std::shared_ptr<Texture> kept = source;
    MaterialUtil::DestroyTexture(source, false);
    EXPECT_EQ(kept->Width(), 8);
}

TEST(TextureHelpersTest, SaveTextureToJpgWritesAFileThatDecodesBack)
{
    testing_support::TempDir dir;
    engine::Engine engine;
    auto texture = Texture::Solid(32, 16, Color::FromBytes(200, 40, 40, 255), "red");
    // Nothing here creates the "shots" directory; that is left to the saver.
    const auto path = dir / "shots" / "red.jpg";
    bool done = false;
    // The texture and the path are taken by value so that they live in the coroutine's frame while
    // it is suspended. The flag is only a pointer, so `done` has to outlive the routine.
    auto routine = [](std::shared_ptr<Texture> t, std::string p, bool* flag) -> engine::Routine
    {
        co_await MaterialUtil::SaveTextureToJPG(t, p, 90);
        *flag = true;
    };
    engine::RoutineScheduler::Main().Start(0, routine(texture, path.string(), &done));
    // The limit is wall-clock time: a save that never completes fails the assertion after ten
    // seconds instead of hanging the run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::yield(); // the saver's thread is real
        // Stepping frames lets the waiting routine go on once the file is written. How many frames
        // that takes depends on the other thread, so the loop tests the flag and not a count.
        engine.StepFrames(1);
    }
    ASSERT_TRUE(done);
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr);
    auto back = Texture::FromSurface(*loaded);
    // The surface belongs to the caller. It is freed before the pixels are read, so the texture
    // must hold its own copy.
    SDL_FreeSurface(loaded);
    EXPECT_EQ(back->Width(), 32);
    const Color c = back->GetPixel(10, 5);
    // JPEG is lossy; 0.05 allows about 13 steps out of 255.
    EXPECT_NEAR(c.r, 200 / 255.0f, 0.05f);
    EXPECT_NEAR(c.g, 40 / 255.0f, 0.05f);
}

TEST(TextureHelpersTest, VisualizerDrawsOneCellPerValue)
{
    // Five values in two columns need three rows, and cells of 4 pixels make that 8 by 12.
    auto t = DataToColorVisualizer::Render({0, 1, 2, 17, 255}, 2, 4);
    EXPECT_EQ(t->Width(), 8);
    EXPECT_EQ(t->Height(), 12);
    // y counts from the bottom, so the first row of values lies at y 8 to 11.
    EXPECT_EQ(t->GetPixel(0, 11), Color::FromBytes(0, 0, 0, 255)); // value 0, top-left
    EXPECT_NE(t->GetPixel(4, 11), t->GetPixel(0, 7));              // 1 and 2 differ
    // 1 and 17 share their low four bits, so the colour must depend on the higher ones too.
    EXPECT_NE(DataToColorVisualizer::ColorOf(1), DataToColorVisualizer::ColorOf(17));
    // The last row holds only 255, in its left cell; the right cell, x 4 to 7, is filled with
    // black.
    EXPECT_EQ(t->GetPixel(5, 1), Color::FromBytes(0, 0, 0, 255)); // padding of the short row
    EXPECT_THROW(DataToColorVisualizer::Render({1}, 0, 1), std::invalid_argument);
}
} // namespace
