/** @file
 * Pictures of every kind of PNG load through `Resources::Load<Texture>` with exactly the
 * pixels that SDL_image and SDL's conversion to ARGB8888 give: plain 8-bit RGB and RGBA are
 * decoded by libpng straight into the texture, the other kinds through SDL_image.
 */
#include "engine/core/debug_log.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

namespace
{
using namespace engine;
namespace fs = std::filesystem;

constexpr int W = 13;
constexpr int H = 7;

struct PngKind
{
    const char* name;
    int colorType;
    int depth;
    bool interlaced = false;
    bool transparentColour = false; ///< a tRNS chunk (one colour, or alphas of the palette)
};

/// Channel `c` of pixel (x, y): every value from 0 to 255 turns up, alpha 0 and 255 too.
int Sample(int x, int y, int c)
{
    return (x * 37 + y * 91 + c * 53 + x * y * 7) % 256;
}

/// Writes a W × H picture of `kind` with libpng (any error aborts the test program).
void WritePng(const fs::path& file, const PngKind& kind)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, W, H, kind.depth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE)
    {
        for (int i = 0; i < 16; ++i)
        {
            palette.push_back({static_cast<png_byte>(Sample(i, 1, 0)), static_cast<png_byte>(Sample(i, 1, 1)),
                               static_cast<png_byte>(Sample(i, 1, 2))});
            paletteAlpha.push_back(static_cast<png_byte>(i * 17));
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (kind.transparentColour)
            png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
    }
    else if (kind.transparentColour)
    {
        png_color_16 key{};
        key.red = static_cast<png_uint_16>(Sample(0, 0, 0));
        key.green = static_cast<png_uint_16>(Sample(0, 0, 1));
        key.blue = static_cast<png_uint_16>(Sample(0, 0, 2));
        key.gray = key.red;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);

    const int channels = png_get_channels(png, info);
    const int bytesPerSample = kind.depth == 16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(
        H, std::vector<png_byte>(static_cast<std::size_t>(W * channels * 2)));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < channels; ++c)
            {
                const int v =
                    kind.colorType == PNG_COLOR_TYPE_PALETTE ? Sample(x, y, c) % 16 : Sample(x, y, c);
                png_byte* at = &rows[y][static_cast<std::size_t>((x * channels + c) * bytesPerSample)];
                at[0] = static_cast<png_byte>(v);
                if (bytesPerSample == 2)
                    at[1] = static_cast<png_byte>(255 - v); // low byte: dropped when read as 8 bits
            }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

/// What the picture looked like before libpng read plain pictures itself.
SDL_Surface* ReferencePixels(const fs::path& file)
{
    SDL_Surface* read = IMG_Load(file.c_str());
    if (!read)
        return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(read);
    return argb;
}

class PngLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "Pics");
        Resources::ClearRoots();
        Resources::AddRoot(dir_.Path());
    }
    void TearDown() override { Resources::ClearRoots(); }

    testing_support::TempDir dir_;
};

TEST_F(PngLoadTest, EveryKindHasTheSamePixelsAsSdlImageGives)
{
    for (const PngKind& kind : {
             PngKind{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8},
             PngKind{"rgb", PNG_COLOR_TYPE_RGB, 8},
             PngKind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
             PngKind{"rgb16", PNG_COLOR_TYPE_RGB, 16},
             PngKind{"grey", PNG_COLOR_TYPE_GRAY, 8},
             PngKind{"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
             PngKind{"palette", PNG_COLOR_TYPE_PALETTE, 8},
             PngKind{"palette_alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
             PngKind{"rgb_key", PNG_COLOR_TYPE_RGB, 8, false, true},
             PngKind{"rgba_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
             PngKind{"rgb_interlaced", PNG_COLOR_TYPE_RGB, 8, true},
         })
    {
        SCOPED_TRACE(kind.name);
        const fs::path file = dir_ / "Pics" / (std::string(kind.name) + ".png");
        WritePng(file, kind);
        SDL_Surface* expected = ReferencePixels(file);
        ASSERT_NE(expected, nullptr) << IMG_GetError();
        auto texture = Resources::Load<Texture>(std::string("Pics/") + kind.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Name(), kind.name);
        SDL_Surface* got = texture->Surface();
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
        ASSERT_EQ(got->w, W);
        ASSERT_EQ(got->h, H);
        for (int y = 0; y < H; ++y)
            EXPECT_EQ(std::memcmp(static_cast<const std::uint8_t*>(got->pixels) + y * got->pitch,
                                  static_cast<const std::uint8_t*>(expected->pixels) + y * expected->pitch,
                                  W * 4),
                      0)
                << "row " << y;
        SDL_FreeSurface(expected);
    }
}

TEST_F(PngLoadTest, ACutOrFalsePngIsAnErrorAsBefore)
{
    WritePng(dir_ / "Pics/whole.png", {"whole", PNG_COLOR_TYPE_RGB_ALPHA, 8});
    std::ifstream in(dir_ / "Pics/whole.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    // The header and half the pixel data; one bit of the pixel data flipped (its chunk's CRC
    // then fails); a PNG signature over text; a BMP under a PNG's name.
    std::ofstream(dir_ / "Pics/cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const std::size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string damaged = bytes;
    damaged[idat + 4 + 10] ^= 0x10;
    std::ofstream(dir_ / "Pics/damaged.png", std::ios::binary) << damaged;
    std::ofstream(dir_ / "Pics/false.png", std::ios::binary) << bytes.substr(0, 8) << "not a picture at all";
    SDL_Surface* bmp = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(bmp, nullptr);
    SDL_FillRect(bmp, nullptr, SDL_MapRGBA(bmp->format, 10, 200, 30, 255));
    ASSERT_EQ(SDL_SaveBMP(bmp, (dir_ / "Pics/bitmap.png").c_str()), 0);
    SDL_FreeSurface(bmp);

    LogCapture log;
    for (const char* name : {"cut", "damaged", "false"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReferencePixels(dir_ / "Pics" / (std::string(name) + ".png")), nullptr);
        EXPECT_EQ(Resources::Load<Texture>(std::string("Pics/") + name), nullptr);
        EXPECT_TRUE(log.Contains(std::string(name) + ".png"));
    }
    // SDL_image reads a picture by what it holds, not by its name: that still works.
    auto bitmap = Resources::Load<Texture>("Pics/bitmap");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixel(2, 1), Color::FromBytes(10, 200, 30, 255));
}

} // namespace
