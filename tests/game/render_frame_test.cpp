/** @file
 * The real scene drawn headless at 1080 × 1920: the fast drawing (the kept picture of the
 * unchanged background and box, four pixels blended at a time, strips of rows) gives exactly
 * the pictures of the plain one-pixel-at-a-time drawing, on a set of boards; every picture
 * loaded from an atlas has the pixels of its own file; and the frame of a board of 100 fruits
 * stays within its budget of draw calls.
 */
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/display.h"
#include "engine/render/render_context.h"
#include "engine/render/software_rasterizer.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "game/box_obj.h"
#include "tests/game/game_world.h"

#include <SDL.h>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace
{
/// A world that draws every frame.
game_test::WorldOptions Drawn()
{
    game_test::WorldOptions options;
    options.render = true;
    return options;
}

using namespace game_test;

/// Fruits of levels 0 to 4 in rows over the box, as a long game leaves them.
void FillBoard(TestWorld& world, int count, float top)
{
    for (int i = 0; i < count; ++i)
        world.SpawnFruit(i % 5, -4.0f + static_cast<float>(i % 9), top + static_cast<float>(i / 9));
}

/// The picture of the frame just drawn, drawn again the plain way, differs nowhere.
::testing::AssertionResult SameAsPlainDrawing(engine::Display& display)
{
    // Drawn twice the fast way first: the second starts from the kept picture.
    display.DrawScene();
    display.DrawScene();
    const engine::FramePixels fast = display.ReadPixels();
    engine::SoftwareRasterizer::SetReferencePath(true);
    display.DrawScene();
    const engine::FramePixels plain = display.ReadPixels();
    engine::SoftwareRasterizer::SetReferencePath(false);
    if (fast.width != plain.width || fast.height != plain.height)
        return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < fast.height; ++y)
        for (int x = 0; x < fast.width; ++x)
            if (fast.RawAt(x, y) != plain.RawAt(x, y) && differing++ == 0)
                firstX = x, firstY = y;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
}

struct BoardCase
{
    const char* name;
    std::function<void(TestWorld&)> build;
};

TEST(RenderFrame, FastDrawingGivesThePlainDrawingsPictures)
{
    const BoardCase cases[] = {
        {"the board at the start", [](TestWorld& w) { w.StepFrames(70); }},
        {"fruits falling and turning",
         [](TestWorld& w)
         {
             w.StartPlaying();
             FillBoard(w, 40, 4.0f);
             w.StepFrames(40);
         }},
        {"a merge with its burst of juice",
         [](TestWorld& w)
         {
             w.StartPlaying();
             w.SpawnFruit(3, -1.0f, w.RestingY(3));
             w.SpawnFruit(3, 1.0f, w.RestingY(3) + 0.2f);
             w.StepFrames(25);
         }},
        {"100 fruits settled",
         [](TestWorld& w)
         {
             game::BoxObj::IsForceEnd() = true; // no merges: the board keeps its 100 fruits
             w.StartPlaying();
             FillBoard(w, 100, 6.0f);
             w.StepFrames(400);
         }},
    };
    for (const BoardCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            TestWorld world(Drawn());
            c.build(world);
            EXPECT_TRUE(SameAsPlainDrawing(*engine::Display::Instance()));
        }
    }
}

// The drawing reads a view exactly as it would read the picture's own file: same size, same
// pixels (coordinates clamp to the view's rectangle).
TEST(RenderFrame, AtlasPicturesHaveThePixelsOfTheirFiles)
{
    TestWorld world; // the game's resources folders
    const auto text = engine::Resources::LoadText("atlases");
    ASSERT_TRUE(text) << "the build writes atlases.json";
    const auto index = nlohmann::json::parse(*text);
    int checked = 0;
    for (const auto& [atlas, pictures] : index.items())
        for (const auto& [path, rect] : pictures.items())
        {
            SCOPED_TRACE(path);
            const auto view = engine::Resources::Load<engine::Texture>(path);
            const auto file = engine::Resources::Locate(path, {".png"});
            ASSERT_TRUE(view && file);
            const auto own = engine::ResourceTraits<engine::Texture>::Load(*file);
            ASSERT_NE(view.get(), own.get());
            ASSERT_EQ(view->Root() == view.get(), false) << "loaded from its atlas";
            const SDL_Surface* a = view->Surface();
            const SDL_Surface* b = own->Surface();
            ASSERT_TRUE(a && b);
            ASSERT_EQ(a->w, b->w);
            ASSERT_EQ(a->h, b->h);
            for (int y = 0; y < a->h; ++y)
                ASSERT_EQ(std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                                      static_cast<const char*>(b->pixels) + y * b->pitch,
                                      static_cast<std::size_t>(a->w) * 4),
                          0)
                    << "row " << y;
            ++checked;
        }
    EXPECT_GE(checked, 44 + 20); // four skins of 11 fruits, the field and the UI
}

// The board of a long game drawn in few calls: the fruits of a skin share one atlas, the field,
// the effects and the UI another; a picture loaded on its own or a batch broken by the drawing
// order shows here.
TEST(RenderFrame, ABoardOf100FruitsIsDrawnInAtMost12Calls)
{
    {
        TestWorld world(Drawn());
        game::BoxObj::IsForceEnd() = true; // no merges: the board keeps its 100 fruits
        world.StartPlaying();
        FillBoard(world, 100, 6.0f);
        world.StepFrames(120);
        const engine::RenderContext::Stats& stats = engine::Display::Instance()->LastFrameStats();
        EXPECT_LE(stats.drawCalls, 12);
        EXPECT_LE(stats.textureSwitches, 8);
        EXPECT_GT(stats.triangles, 200); // 100 fruits of two triangles, and the rest
    }
}

} // namespace
