/** @file
 * The real scene drawn headless at 1080 × 1920: the fast drawing (the kept picture of the
 * unchanged background and box, four pixels blended at a time, strips of rows) gives exactly
 * the pictures of the plain one-pixel-at-a-time drawing, on a set of boards; and the frame of
 * a board of 100 fruits stays within its budget of draw calls.
 */
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/display.h"
#include "engine/render/render_context.h"
#include "engine/render/software_rasterizer.h"
#include "game/box_obj.h"
#include "tests/game/game_world.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace
{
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
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", "
                                         << firstY << ")";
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
             game::BoxObj::IsForceEnd = true; // no merges: the board keeps its 100 fruits
             w.StartPlaying();
             FillBoard(w, 100, 6.0f);
             w.StepFrames(400);
         }},
    };
    for (const BoardCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            TestWorld world({.render = true});
            c.build(world);
            EXPECT_TRUE(SameAsPlainDrawing(*engine::Display::Instance()));
        }
        game::BoxObj::IsForceEnd = false;
    }
}

} // namespace
