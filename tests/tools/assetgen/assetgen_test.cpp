/** @file
 * The asset generator: every file the game loads is written, pictures have their sizes, round
 * transparent fruit bodies and distinct colours, stretchable sprites slice cleanly, sounds are
 * valid short PCM clips that start and end silent, the music loops, and every run writes the
 * same bytes.
 */
#include "tests/support/test_support.h"
#include "tools/assetgen/asset_catalog.h"
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/fruit_painter.h"
#include "tools/assetgen/image_io.h"
#include "tools/assetgen/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>

namespace
{

using namespace assetgen;
namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives an
// empty string, which ParseWav then rejects by its size check.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The header fields and samples ParseWav found; valid turns true only once a 16-bit data chunk has
// been read after a consistent format chunk.
struct Wav
{
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
    bool valid = false;
};

// Each byte goes through uint8_t first, since a signed char of 0x80 would otherwise widen to
// 0xFFFFFF80 and spoil the higher bytes. The caller must make sure that four bytes exist at the
// offset.
uint32_t Le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t Le16(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

/// Reads a RIFF/WAVE file chunk by chunk, as a strict loader would.
Wav ParseWav(const std::string& b)
{
    Wav w;
    // The RIFF size leaves out its own first 8 bytes, so a file of 52 bytes must state 44. The
    // length is tested first, because the later checks read the first 12 bytes.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0 ||
        Le32(b, 4) + 8 != b.size())
        return w;
    bool haveFormat = false;
    // Chunks start after the 12 bytes of RIFF, size and WAVE; the condition leaves room for a
    // chunk's 8-byte id and size.
    for (size_t at = 12; at + 8 <= b.size();)
    {
        const std::string id = b.substr(at, 4);
        const uint32_t size = Le32(b, at + 4);
        if (at + 8 + size > b.size())
            return w;
        if (id == "fmt " && size >= 16)
        {
            w.format = Le16(b, at + 8);
            w.channels = Le16(b, at + 10);
            w.rate = Le32(b, at + 12);
            w.bits = Le16(b, at + 22);
            // The two derived fields must agree with the others: mono 16-bit at 8000 Hz needs
            // 16000 bytes per second and 2 bytes per sample frame. A mismatch leaves haveFormat
            // false, so the data chunk is ignored.
            haveFormat = Le32(b, at + 16) == w.rate * w.channels * w.bits / 8 &&
                         Le16(b, at + 20) == w.channels * w.bits / 8;
        }
        else if (id == "data" && haveFormat && w.bits == 16)
        {
            // Halving the size drops an odd last byte, and the mask below drops the same byte from
            // the copy, so it cannot run past the vector. The bytes are copied as they are, which
            // relies on a little-endian host.
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), b.data() + at + 8, size & ~1u);
            w.valid = true;
        }
        // Chunks are padded to an even length that the size does not count: a size of 5 moves on
        // by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return w;
}

/// One generation shared by the tests that only read it (it takes about a second).
class AssetgenOutput : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the tests must leave the folder unchanged:
    // they all read the same files.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<testing_support::TempDir>();
        s_written = GenerateAll(s_dir->Path());
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static fs::path Root() { return s_dir->Path(); }
    static std::vector<PictureAsset> AllPictures()
    {
        std::vector<PictureAsset> all = FruitPictures();
        for (PictureAsset& p : UiPictures())
            all.push_back(std::move(p));
        return all;
    }

    static std::unique_ptr<testing_support::TempDir> s_dir;
    // The paths GenerateAll returned, relative to Root().
    static std::vector<std::string> s_written;
};

std::unique_ptr<testing_support::TempDir> AssetgenOutput::s_dir;
std::vector<std::string> AssetgenOutput::s_written;

TEST_F(AssetgenOutput, WritesEveryFileTheGameLoads)
{
    std::vector<std::string> expected = {
        // Sound effects by name, and the framework's clips.
        "SFX/click.wav", "SFX/shutdown.wav", "SFX/levelUp.wav", "SFX/failed.wav", "SFX/win.wav",
        "SFX/firework.wav", "SFX/hecheng.wav", "SFX/fuse.wav", "SFX/urgeWord.wav", "SFX/add.wav",
        "Audio/btnClick.wav", "Audio/bgm.wav",
        // The fallback sprite of the resource loader, the side sheets and the contact sheets.
        "UIRes/default.png", "UIRes/slices.json", "Fruits/fruit_colors.json", "preview/fruits.png",
        "preview/ui.png"};
    // Adds 4 x 11 = 44 fruit paths to the 17 above. The counts are written out here rather than
    // taken from the catalogue, so a change of its constants does not change what this test
    // expects.
    for (int skin = 0; skin < 4; ++skin)
        for (int level = 0; level <= 10; ++level)
            expected.push_back("Fruits/skin" + std::to_string(skin) + "/fruit_" + std::to_string(level) +
                               ".png");

    const std::set<std::string> written(s_written.begin(), s_written.end());
    // The set drops duplicates, so equal sizes mean that each path is listed once.
    EXPECT_EQ(written.size(), s_written.size()) << "a path is written twice";
    for (const std::string& path : expected)
    {
        EXPECT_TRUE(written.count(path)) << path << " is not in the list";
        EXPECT_TRUE(fs::is_regular_file(Root() / path)) << path;
    }
    for (const std::string& path : s_written)
        EXPECT_GT(fs::file_size(Root() / path), 0u) << path;
}

// Transparency is probed at the bottom-left pixel, as y grows downwards; a fruit's top corners may
// be covered by a stem or an ear.
TEST_F(AssetgenOutput, PicturesHaveTheirCataloguedSizeAndTransparency)
{
    for (const PictureAsset& asset : AllPictures())
    {
        SCOPED_TRACE(asset.path);
        const std::optional<Canvas> png = LoadPng(Root() / asset.path);
        // Leaves the test at the first unreadable picture, because the lines below dereference the
        // optional.
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(png->Width(), asset.width);
        EXPECT_EQ(png->Height(), asset.height);
        // Every picture but the plain fallback and the backdrop has see-through pixels.
        if (asset.path != "UIRes/default.png" && asset.path != "Field/background.png")
            EXPECT_EQ(png->Pixel(0, asset.height - 1).a, 0.0f);
        else
            EXPECT_EQ(png->Pixel(0, asset.height - 1).a, 1.0f);
    }
}

TEST_F(AssetgenOutput, FruitsAreRoundBodiesThatFillTheirSquare)
{
    for (const PictureAsset& asset : FruitPictures())
    {
        SCOPED_TRACE(asset.path);
        const std::optional<Canvas> png = LoadPng(Root() / asset.path);
        ASSERT_TRUE(png.has_value());
        const int s = png->Width();
        // Serves as both the centre and the radius of the body. Pixel centres lie at + 0.5, so
        // with s = 100 the corner pixel (0, 99) is about 70 from the centre, well past the limit
        // of 51; the extra pixel leaves room for the soft edge.
        const float half = s / 2.0f;
        // The body reaches to within 4 pixels of the left, right and bottom edges...
        for (auto [x, y] :
             {std::pair{4, s / 2}, std::pair{s - 5, s / 2}, std::pair{s / 2, s - 5}, std::pair{s / 2, s / 2}})
            EXPECT_GT(png->Pixel(x, y).a, 0.95f) << x << "," << y;
        // ...and nothing is painted outside the circle in the lower half (the top corners may
        // hold stems, leaves and ears).
        int stray = 0;
        for (int y = s / 2; y < s; ++y)
            for (int x = 0; x < s; ++x)
                if (std::hypot(x + 0.5f - half, y + 0.5f - half) > half + 1 && png->Pixel(x, y).a > 0)
                    ++stray;
        EXPECT_EQ(stray, 0);
    }
}

TEST_F(AssetgenOutput, FruitColoursDifferClearlyWithinEachSkin)
{
    for (int skin = 0; skin < FRUIT_SKIN_COUNT; ++skin)
    {
        std::vector<Color> means;
        for (int level = 0; level < FRUIT_LEVEL_COUNT; ++level)
        {
            const auto png = LoadPng(
                Root() / ("Fruits/skin" + std::to_string(skin) + "/fruit_" + std::to_string(level) + ".png"));
            ASSERT_TRUE(png.has_value());
            // The alpha member counts pixels here: each opaque pixel adds its colour and 1, and
            // the division below gives the mean. Soft edge pixels are left out. A picture with no
            // opaque pixel would give 0/0, and the NaN fails the distance check.
            Color sum{0, 0, 0, 0};
            for (int y = 0; y < png->Height(); ++y)
                for (int x = 0; x < png->Width(); ++x)
                    if (const Color c = png->Pixel(x, y); c.a > 0.99f)
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + 1};
            means.push_back({sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 1});
        }
        for (int a = 0; a < FRUIT_LEVEL_COUNT; ++a)
        {
            for (int b = a + 1; b < FRUIT_LEVEL_COUNT; ++b)
            {
                // Straight-line distance in RGB: a difference of 0.06 in each channel gives about
                // 0.104 and passes, while 0.05 in each gives about 0.087 and fails.
                const float d = std::sqrt(std::pow(means[a].r - means[b].r, 2.0f) +
                                          std::pow(means[a].g - means[b].g, 2.0f) +
                                          std::pow(means[a].b - means[b].b, 2.0f));
                EXPECT_GT(d, 0.1f) << "skin " << skin << ": levels " << a << " and " << b << " look alike";
            }
        }
    }
}

TEST_F(AssetgenOutput, StretchableSpritesKeepTheirStretchedBandUniform)
{
    int sliced = 0;
    for (const PictureAsset& asset : UiPictures())
    {
        if (!asset.slice.IsSliced())
            continue;
        ++sliced;
        SCOPED_TRACE(asset.path);
        const NineSlice& b = asset.slice;
        // The borders must leave at least one column and one row between them, since the first one
        // of the band is the reference for the comparisons below.
        ASSERT_LT(b.left + b.right, asset.width);
        ASSERT_LT(b.top + b.bottom, asset.height);
        const auto png = LoadPng(Root() / asset.path);
        ASSERT_TRUE(png.has_value());
        auto same = [](Color p, Color q)
        {
            // Two almost transparent pixels count as equal whatever their colour, as the
            // difference would not be seen.
            return std::fabs(p.a - q.a) < 0.02f &&
                   (p.a < 0.02f || (std::fabs(p.r - q.r) < 0.02f && std::fabs(p.g - q.g) < 0.02f &&
                                    std::fabs(p.b - q.b) < 0.02f));
        };
        // Stretching repeats the middle columns along each row, and the middle rows along
        // each column for sprites sliced only vertically.
        if (b.left > 0 || b.right > 0)
        {
            // With a width of 40 and borders of 12, columns 13 to 27 are compared with column 12.
            for (int y = 0; y < asset.height; ++y)
                for (int x = b.left + 1; x < asset.width - b.right; ++x)
                    ASSERT_TRUE(same(png->Pixel(x, y), png->Pixel(b.left, y)))
                        << "row " << y << " column " << x;
        }
        else
        {
            for (int x = 0; x < asset.width; ++x)
                for (int y = b.top + 1; y < asset.height - b.bottom; ++y)
                    ASSERT_TRUE(same(png->Pixel(x, y), png->Pixel(x, b.top)))
                        << "column " << x << " row " << y;
        }
        const std::string sheet = ReadBytes(Root() / "UIRes/slices.json");
        // The sheet's keys are the paths without the four characters of ".png".
        const std::string name = asset.path.substr(0, asset.path.size() - 4);
        EXPECT_NE(sheet.find("\"" + name + "\": {\"left\": " + std::to_string(b.left) +
                             ", \"top\": " + std::to_string(b.top)),
                  std::string::npos);
    }
    // Without this the test would pass with nothing checked if the catalogue lost its slices.
    EXPECT_GE(sliced, 10);
}

TEST_F(AssetgenOutput, SoundsAreShortMonoPcmThatStartAndEndInSilence)
{
    for (const SoundAsset& asset : SoundClips())
    {
        SCOPED_TRACE(asset.path);
        const Wav wav = ParseWav(ReadBytes(Root() / asset.path));
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.rate, uint32_t(SOUND_SAMPLE_RATE));
        int peak = 0, step = 0;
        // One pass finds the loudest sample and the largest jump between neighbours; the jump is
        // the yardstick for the loop seam below.
        for (size_t i = 0; i < wav.samples.size(); ++i)
        {
            peak = std::max(peak, std::abs(int(wav.samples[i])));
            if (i > 0)
                step = std::max(step, std::abs(int(wav.samples[i]) - int(wav.samples[i - 1])));
        }
        EXPECT_GT(peak, 12000) << "too quiet";
        // WriteWav clamps at 32767, so a peak of exactly that value is taken as clipping.
        EXPECT_LT(peak, 32767) << "clipped";
        const float seconds = float(wav.samples.size()) / float(wav.rate);
        if (asset.loops)
        {
            // The jump from the last sample back to the first is no bigger than any step inside.
            EXPECT_GT(seconds, 8.0f);
            EXPECT_LE(std::abs(int(wav.samples.back()) - int(wav.samples.front())), step);
        }
        else
        {
            EXPECT_GT(seconds, 0.05f);
            EXPECT_LT(seconds, 1.0f);
            // 64 is about 0.2 % of full scale, low enough for a clip to start and stop without a
            // click.
            EXPECT_LT(std::abs(int(wav.samples.front())), 64);
            EXPECT_LT(std::abs(int(wav.samples.back())), 64);
        }
    }
}

TEST_F(AssetgenOutput, EveryRunWritesTheSameBytes)
{
    testing_support::TempDir again;
    // The shared run leaves out the second argument, so this also shows that the output does not
    // depend on it.
    const std::vector<std::string> written = GenerateAll(again.Path(), 3);
    ASSERT_EQ(written, s_written);
    // Comparing inside EXPECT_TRUE keeps whole binary files out of the failure message, which
    // EXPECT_EQ would print.
    for (const std::string& path : written)
        EXPECT_TRUE(ReadBytes(Root() / path) == ReadBytes(again / path)) << path << " differs between runs";
}

TEST_F(AssetgenOutput, FruitSheetListsEveryFruitWithItsColour)
{
    // The search matches the exact text, so key order and spacing in the sheet are part of what is
    // checked.
    const std::string sheet = ReadBytes(Root() / "Fruits/fruit_colors.json");
    for (int skin = 0; skin < FRUIT_SKIN_COUNT; ++skin)
        for (int level = 0; level < FRUIT_LEVEL_COUNT; ++level)
            EXPECT_NE(sheet.find("{\"skin\": " + std::to_string(skin) + ", \"level\": " +
                                 std::to_string(level) + ", \"name\": \"" + FruitName(skin, level) + "\""),
                      std::string::npos);
    // Skins run from 0 to 3 and levels from 0 to 10, so 4 and 11 are the first values past the
    // end.
    EXPECT_THROW(FruitColor(4, 0), std::out_of_range);
    EXPECT_THROW(FruitName(0, 11), std::out_of_range);
}

TEST(AssetgenCanvas, AntiAliasedCircleCoversItsArea)
{
    struct Case
    {
        int size;
        float scale, radius;
    };
    for (const Case& c : {Case{64, 1, 20.3f}, Case{128, 2, 25.0f}, Case{100, 0.5f, 77.7f}})
    {
        SCOPED_TRACE(c.radius);
        Canvas canvas(c.size, c.size, c.scale);
        // Shapes are placed in canvas units, pixels divided by scale: 128 pixels at scale 2 are 64
        // units with the centre at 32, and the radius of 25 covers 50 pixels.
        const float centre = c.size / c.scale / 2;
        canvas.Fill(Circle({centre, centre}, c.radius), Hex(0xFFFFFF));
        double covered = 0;
        int partial = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
            {
                const float a = canvas.Pixel(x, y).a;
                covered += a;
                partial += a > 0.02f && a < 0.98f;
            }
        // An edge pixel's alpha is its covered share, so the alphas add up to the area in pixels.
        // For radius 25 at scale 2 that is PI x 2500, about 7854, with a tolerance of about 39.
        const double expected = PI * std::pow(c.radius * c.scale, 2.0);
        EXPECT_NEAR(covered, expected, expected * 0.005);
        EXPECT_GT(partial, 0) << "the edge is not anti-aliased";
    }
}

TEST(AssetgenCanvas, ClippedFillStaysInsideTheClip)
{
    Canvas canvas(40, 40);
    canvas.FillClipped(Circle({20, 20}, 30), RoundedBox({10, 20}, 10, 20, 0), Hex(0xFF0000));
    // Both probed pixels lie inside the circle, about 14.5 and 10.5 from its centre against a
    // radius of 30, so only the clip can keep the second one empty.
    EXPECT_EQ(canvas.Pixel(5, 20).a, 1.0f);
    EXPECT_EQ(canvas.Pixel(30, 20).a, 0.0f);
    EXPECT_NEAR(canvas.Pixel(5, 20).r, 1.0f, 1e-6f);
}

TEST(AssetgenCanvas, SourceOverKeepsColourUnderTranslucentPaint)
{
    Canvas canvas(4, 4);
    canvas.Clear(Hex(0x0000FF));
    canvas.Fill(RoundedBox({2, 2}, 2, 2, 0), Hex(0xFF0000, 0.25f));
    const Color c = canvas.Pixel(1, 1);
    // Over an opaque backdrop alpha stays 0.25 + 0.75 x 1 = 1, while red gets the paint's share of
    // 0.25 and blue keeps the other 0.75.
    EXPECT_NEAR(c.a, 1.0f, 1e-5f);
    EXPECT_NEAR(c.r, 0.25f, 1e-5f);
    EXPECT_NEAR(c.b, 0.75f, 1e-5f);
}

TEST(AssetgenWav, SamplesOutsideTheRangeAreClampedNotWrapped)
{
    testing_support::TempDir dir;
    WriteWav(dir / "x.wav", {2.0f, -2.0f, 0.5f, 0.0f}, 8000);
    const Wav wav = ParseWav(ReadBytes(dir / "x.wav"));
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.rate, 8000u);
    // 2.0 and -2.0 are limited to 1 and -1 before scaling by 32767, which is why the lowest value
    // is -32767 and not -32768. 0.5 gives 16383.5 and is rounded to 16384.
    EXPECT_EQ(wav.samples, (std::vector<int16_t>{32767, -32767, 16384, 0}));
}

TEST(AssetgenWav, UnwritableFileIsReported)
{
    testing_support::TempDir dir;
    // A folder already at the target path makes opening it as a file fail without relying on
    // access rights.
    fs::create_directory(dir / "taken");
    EXPECT_THROW(WriteWav(dir / "taken", {0.0f}, 8000), std::runtime_error);
}

} // namespace
