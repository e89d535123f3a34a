/*
 * Checks loading of textures and sprites from picture files through Resources. Each test writes
 * its own files into a temporary folder that SetUp makes the only root, then loads them by a path
 * without extension. A sprite is loaded by the same path as its picture, and an optional settings
 * file beside the picture changes its defaults. A picture that is missing or cannot be read is
 * expected to come back as null.
 */
#include "engine/core/debug_log.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
using namespace engine;

/// Writes a PNG of `w` × `h` pixels: red in the bottom row, white elsewhere.
void WritePng(const std::filesystem::path& file, int w, int h)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    // SDL counts rows from the top, so the bottom row is h - 1; the texture reads it back as y =
    // 0.
    const SDL_Rect bottom{0, h - 1, w, 1};
    SDL_FillRect(s, &bottom, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(s, file.string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

class TextureResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "UI");
        // Roots are shared by the whole process, so those left by other tests are dropped first.
        Resources::ClearRoots();
        Resources::AddRoot(dir_.Path());
    }
    void TearDown() override { Resources::ClearRoots(); }

    testing_support::TempDir dir_;
};

TEST_F(TextureResourceTest, LoadsPngsSharedWhileHeld)
{
    WritePng(dir_ / "UI/button.png", 8, 4);
    auto a = Resources::Load<Texture>("UI/button");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Width(), 8);
    EXPECT_EQ(a->Height(), 4);
    EXPECT_EQ(a->Name(), "button");
    EXPECT_EQ(a->GetPixel(0, 0), Color::Red()) << "pixel rows count from the bottom";
    EXPECT_EQ(a->GetPixel(7, 3), Color::White());
    EXPECT_EQ(Resources::Load<Texture>("UI/button"), a) << "one texture while someone holds it";

    auto sprite = Resources::Load<Sprite>("UI/button");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetTexture(), a);
    EXPECT_EQ(sprite->PixelRect(), (Rect{0, 0, 8, 4}));
    EXPECT_EQ(sprite->Pivot(), (Vec2{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(sprite->PixelsPerUnit(), 100.0f);
    // At the default 100 pixels per unit, 8 × 4 pixels make 0.08 × 0.04 units.
    EXPECT_EQ(sprite->WorldSize(), (Vec2{0.08f, 0.04f}));
}

TEST_F(TextureResourceTest, SpriteSettingsBesideThePicture)
{
    WritePng(dir_ / "UI/panel.png", 20, 10);
    // The unnamed stream is destroyed at the end of this statement, so the file is closed before
    // the load reads it.
    std::ofstream(dir_ / "UI/panel.sprite.json")
        << R"({"pivot": [0, 1], "pixelsPerUnit": 10, "border": [2, 3, 4, 5], "rect": [0, 0, 10, 10], "filter": "point"})";
    auto sprite = Resources::Load<Sprite>("UI/panel");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Pivot(), (Vec2{0, 1}));
    EXPECT_EQ(sprite->Border(), (SpriteBorder{2, 3, 4, 5}));
    EXPECT_EQ(sprite->PixelRect(), (Rect{0, 0, 10, 10}));
    // The rect takes 10 of the picture's 20 columns and all 10 rows, hence 0.5 and 1.
    EXPECT_EQ(sprite->UvRect(), (Rect{0, 0, 0.5f, 1}));
    // The filter is given in the sprite's settings but kept by the texture.
    EXPECT_EQ(sprite->GetTexture()->Filter(), FilterMode::Point);
}

TEST_F(TextureResourceTest, MissingOrBrokenFilesAnswerNone)
{
    LogCapture log;
    EXPECT_EQ(Resources::Load<Texture>("UI/none"), nullptr);
    std::ofstream(dir_ / "UI/broken.png") << "not a picture";
    EXPECT_EQ(Resources::Load<Texture>("UI/broken"), nullptr);
    EXPECT_TRUE(log.Contains("broken"));
    EXPECT_EQ(Resources::Load<Sprite>("UI/broken"), nullptr);

    // Bad settings beside a good picture: logged, the picture still loads with defaults.
    WritePng(dir_ / "UI/odd.png", 4, 4);
    std::ofstream(dir_ / "UI/odd.sprite.json") << "{\"pivot\": 3}";
    auto sprite = Resources::Load<Sprite>("UI/odd");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(log.Contains("odd.sprite.json"));
    EXPECT_EQ(sprite->Pivot(), (Vec2{0.5f, 0.5f}));
}

} // namespace
