/** @file
 * The texture cache over real PNG files: joined loads through the task scheduler sharing one
 * item, packed and copied items, sharing by reference count and release on the next frame's
 * clean-up pass.
 */
#include "engine/render/texture.h"
#include "foundation/material.h"
#include "net/texture_load_task.h"
#include "net/texture_manager.h"
#include "net/texture_packer.h"
#include "tests/net/net_test_world.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

using namespace foundation;
using namespace net;

namespace
{
using engine::Color;
using engine::Texture;
using net_test::NetWorld;

/// A w × h gradient, opaque or with an alpha ramp.
std::shared_ptr<Texture> Gradient(int w, int h, bool alpha)
{
    // Four bytes per pixel, row by row. Red grows with x and green with y; in a picture 16 wide, x
    // = 5 gives 85 and x = 15 gives 255. The `max` keeps a side of one pixel from dividing by
    // zero.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : {x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 128, alpha ? 100 : 255})
                rgba.push_back(static_cast<std::uint8_t>(v));
    return Texture::FromRgba(w, h, rgba.data(), "gradient");
}

std::string SavePng(const NetWorld& world, const std::string& name, const Texture& texture)
{
    const auto path = (world.DataDir() / name).string();
    // `EXPECT` is used because this function returns a value, which `ASSERT` does not allow. The
    // path is returned even when saving failed.
    EXPECT_EQ(IMG_SavePNG(texture.Surface(), path.c_str()), 0);
    return path;
}

TEST(TextureCacheTest, TwoLoadsOfOneFileShareOneItem)
{
    NetWorld world;
    const std::string path = SavePng(world, "a.png", *Gradient(16, 8, true));
    std::vector<std::pair<std::shared_ptr<TextureItem>, bool>> got;
    // The count covers items across the whole process, so the test compares against a starting
    // value instead of zero.
    const int items = TextureItem::ItemCount();
    // Both loads start before any frame runs, so the second one finds the first still under way
    // and joins it.
    for (int i = 0; i < 2; ++i)
        std::make_shared<TextureLoadTask>("a", path, false, false, true,
                                          [&](const auto& item, bool dup) { got.emplace_back(item, dup); })
            ->StartLoad();
    // `StartLoad` does not call back by itself; the results come with later frames.
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(world.FramesUntil([&] { return got.size() == 2; }, 20));
    // Both callbacks receive the same item, and the flag marks the second one as the duplicate.
    EXPECT_EQ(got[0].first, got[1].first);
    EXPECT_FALSE(got[0].second);
    EXPECT_TRUE(got[1].second);
    EXPECT_EQ(TextureItem::ItemCount(), items + 1);
    EXPECT_EQ(got[0].first->mainTexture()->Width(), 16);
    EXPECT_EQ(got[0].first->mainTexture()->Name(), "a");

    // A missing file or bytes that are no image call nothing.
    net_test::WriteFile(world.DataDir() / "not.png", "text");
    int calls = 0;
    for (const char* p : {"/nonexistent/x.png", "not.png"})
    {
        const std::string full = p[0] == '/' ? p : (world.DataDir() / p).string();
        std::make_shared<TextureLoadTask>("b", full, false, false, true, [&](auto&, bool) { ++calls; })
            ->StartLoad();
    }
    // A failed load gives no signal to wait for, so a fixed number of frames is stepped before the
    // count is checked.
    world.Frames(5);
    EXPECT_EQ(calls, 0);
    EXPECT_THROW(TextureLoadTask("", path, false, false, true, nullptr), std::invalid_argument);
}

TEST(TextureCacheTest, AnImageIsSizedBeforeItIsDecoded)
{
    using Size = TextureLoadTask::ImageSize;
    auto bytes = [](std::initializer_list<int> list)
    {
        std::vector<std::uint8_t> out;
        for (int b : list)
            out.push_back(static_cast<std::uint8_t>(b));
        return out;
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<Size> size;
    };
    // The sizes come from hand-made headers. PNG stores them high byte first: 0x1388 is 5000 and
    // 0x186a0 is 100000. GIF stores them low byte first, so 0x10, 0x27 is 10000. The BMP height
    // 0xfffffffc is -4, where the sign means top-down and the size is 4. JPEG puts height before
    // width: 0x03e8 is 1000 and 0x07d0 is 2000. Its APP0 length of 4 includes the two length
    // bytes, so two more are skipped.
    const Case cases[] = {
        {"PNG", bytes({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0,    13,
                       'I',  'H', 'D', 'R', 0,    0,    0x13, 0x88, 0, 1, 0x86, 0xa0}),
         Size{5000, 100000}},
        {"PNG cut short", bytes({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13}), std::nullopt},
        {"GIF", bytes({'G', 'I', 'F', '8', '9', 'a', 0x10, 0x27, 0x02, 0x00}), Size{10000, 2}},
        {"BMP top-down", bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,
                                0,   40,  0, 0, 0, 8, 0, 0, 0, 0xfc, 0xff, 0xff, 0xff}),
         Size{8, 4}},
        {"JPEG after an APP0 segment",
         bytes({0xff, 0xd8, 0xff, 0xe0, 0, 4, 'J', 'F', 0xff, 0xc0, 0, 17, 8, 0x03, 0xe8, 0x07, 0xd0}),
         Size{2000, 1000}},
        {"JPEG without a frame", bytes({0xff, 0xd8, 0xff, 0xda, 0, 4, 1, 2}), std::nullopt},
        {"text", bytes({'<', 'h', 't', 'm', 'l', '>'}), std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto size = TextureLoadTask::ReadImageSize(c.bytes);
        // Stops here on a mismatch, because the lines below read the expected size and it may be
        // empty.
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size)
        {
            EXPECT_EQ(size->width, c.size->width);
            EXPECT_EQ(size->height, c.size->height);
        }
    }

    // A real picture one pixel wider than allowed is never decoded; one within the bound is.
    NetWorld world;
    int calls = 0;
    // The picture that is too wide is started first. The wait then ends with the other one's
    // callback, and the extra frames would show a late callback from the first.
    for (const int width : {TextureLoadTask::MAX_IMAGE_SIDE + 1, TextureLoadTask::MAX_IMAGE_SIDE})
    {
        const std::string path =
            SavePng(world, "wide" + std::to_string(width) + ".png", *Gradient(width, 2, false));
        std::make_shared<TextureLoadTask>("wide" + std::to_string(width), path, false, false, true,
                                          [&](auto&, bool) { ++calls; })
            ->StartLoad();
    }
    ASSERT_TRUE(world.FramesUntil([&] { return calls > 0; }, 20));
    world.Frames(5);
    EXPECT_EQ(calls, 1);
}

TEST(TextureCacheTest, CompressionPacksOpaqueTexturesCopiesOthersAndKeepsTinyOnes)
{
    NetWorld world;
    struct Case
    {
        const char* what;
        std::shared_ptr<Texture> texture;
        const char* shader;
        // Whether a second texture is expected. Packing splits an opaque picture into two
        // textures; a copied or kept one has none.
        bool second;
        bool forceOpaque = false;
    };
    const Case cases[] = {
        {"opaque: packed", Gradient(32, 16, false), TexturePacker::OPAQUE_SHADER, true},
        {"with alpha: copied", Gradient(32, 16, true), TextureItem::SHADER_DEFAULT, false},
        {"1 x 1: kept", Gradient(1, 1, false), TextureItem::SHADER_DEFAULT, false},
        // Packing drops alpha: asking for an opaque result never packs a texture that has it.
        {"with alpha and forceOpaque: copied", Gradient(32, 16, true), TextureItem::SHADER_DEFAULT, false,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same file is overwritten for each case, but the key is the case's text, so no case
        // is given an earlier one's item.
        const std::string path = SavePng(world, "t.png", *c.texture);
        std::shared_ptr<TextureItem> item;
        std::make_shared<TextureLoadTask>(c.what, path, true, c.forceOpaque, false,
                                          [&](const auto& i, bool) { item = i; })
            ->StartLoad();
        ASSERT_TRUE(world.FramesUntil([&] { return item != nullptr; }, 20));
        // The callback comes after compression has ended, so the item is already in its final form
        // here.
        EXPECT_FALSE(item->compressing());
        EXPECT_EQ(item->shaderName(), c.shader);
        EXPECT_EQ(item->secondTexture() != nullptr, c.second);
        ASSERT_TRUE(item->mainTexture());
        EXPECT_GE(item->mainTexture()->Width(), 1);

        std::shared_ptr<Material> material;
        // Starts from an empty pointer, so the item has to create the material. The second
        // argument asks for greyscale.
        item->UpdateMaterial(material, true);
        ASSERT_TRUE(material);
        if (c.second)
        {
            EXPECT_EQ(material->GetTexture(TexturePacker::SECOND_TEXTURE_PROPERTY), item->secondTexture());
            // A packed item keeps its shader and turns greyscale on by a number, while an item
            // without a second texture changes to a greyscale shader.
            EXPECT_EQ(material->GetFloat(TexturePacker::GREYSCALE_PROPERTY), 1.0f);
            // The pair joins back to the picture (within the packing's loss).
            auto joined = TexturePacker::Join(*item->mainTexture(), *item->secondTexture(), false);
            // A point away from the edges, where the red source value is 20 * 255 / 31 = 164. The
            // margin of 0.06 is about 15 steps of 255.
            const Color a = joined->GetPixel(20, 9), b = c.texture->GetPixel(20, 9);
            EXPECT_NEAR(a.r, b.r, 0.06f);
            EXPECT_NEAR(a.g, b.g, 0.06f);
            EXPECT_NEAR(a.b, b.b, 0.06f);
        }
        else
        {
            EXPECT_EQ(material->shaderName, TextureItem::SHADER_DEFAULT_GREYSCALE);
        }
    }
}

TEST(TextureCacheTest, SharingAndReleaseOnTheNextFrame)
{
    NetWorld world;
    TextureManager cache("ui");
    EXPECT_EQ(cache.ToString(), "TextureManager[ui]");
    auto first = std::make_shared<TextureItem>("k", Gradient(4, 4, true), false, false, false);
    std::shared_ptr<TextureItem> given = first;
    // `SetTexture` takes the pointer by reference and returns true when it has swapped the
    // caller's item for the one in the cache. Here the key is new, so the item goes in and the
    // answer is false.
    EXPECT_FALSE(cache.SetTexture(given, false));
    EXPECT_FALSE(cache.SetTexture(given, false)); // the very entry
    // Brings the count to 1, so that a single release below takes it to 0.
    first->Retain();

    // Another item for the key: released (cleared, nobody holds it), the caller gets the cached one.
    auto second = std::make_shared<TextureItem>("k", Gradient(4, 4, true), false, false, false);
    // A second pointer to the item: the call changes `probe`, while `second` still reaches the
    // rejected item for the checks after it.
    std::shared_ptr<TextureItem> probe = second;
    EXPECT_TRUE(cache.SetTexture(probe, false));
    EXPECT_EQ(probe, first);
    EXPECT_TRUE(second->IsCleared());
    const int count = TextureItem::ItemCount();
    second->Clear(); // a cleared item is not cleared twice
    EXPECT_EQ(TextureItem::ItemCount(), count);

    // Released twice at a count of 1: one pass, on the next frame.
    cache.ReleaseTexture("k");
    EXPECT_TRUE(cache.IsGcScheduled());
    cache.ReleaseTexture("k");
    // Unknown and empty keys are ignored, so a caller may release without checking first.
    cache.ReleaseTexture("unknown");
    cache.ReleaseTexture("");
    // A release just schedules the clean-up. The entry remains and its texture is usable until the
    // next frame.
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_FALSE(first->IsCleared());
    world.Frame();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_FALSE(cache.IsGcScheduled());
    EXPECT_TRUE(first->IsCleared());

    // A retained entry survives a pass; replacing swaps the entry.
    auto shared = std::make_shared<TextureItem>("s", Gradient(4, 4, true), false, false, false);
    std::shared_ptr<TextureItem> s = shared;
    cache.SetTexture(s, false);
    // Two holders and one release leave a count of 1, so the pass on the next frame must keep the
    // entry.
    shared->Retain();
    shared->Retain();
    cache.ReleaseTexture("s");
    world.Frame();
    EXPECT_EQ(cache.GetTexture("s"), shared);
    auto replacement = std::make_shared<TextureItem>("s", Gradient(4, 4, true), false, false, false);
    std::shared_ptr<TextureItem> r = replacement;
    // With the second argument true the new item takes the key even though another holds it. The
    // caller keeps its own item, so the result is false.
    EXPECT_FALSE(cache.SetTexture(r, true));
    EXPECT_EQ(cache.GetTexture("s"), replacement);

    // Releasing an item whose count is already 0 clears it.
    auto loose = std::make_shared<TextureItem>("loose", Gradient(4, 4, true), false, false, false);
    // This item was not retained and is in no cache, so no clean-up pass is involved: the call
    // itself clears it.
    loose->Release();
    EXPECT_TRUE(loose->IsCleared());
    EXPECT_THROW(TextureItem("", Gradient(2, 2, true), false, false, false), std::invalid_argument);
    EXPECT_THROW(TextureItem("x", nullptr, false, false, false), std::invalid_argument);
}
} // namespace
