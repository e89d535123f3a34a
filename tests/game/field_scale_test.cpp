/** @file
 * The play field at every screen size, through the real scene: the whole field scales with
 * the screen, so a fruit has the same size against the box at 1080 × 1920, 720 × 1280,
 * 600 × 1066 and 540 × 960 (and 720 / 1080 of its pixels on a 720-pixel screen); the same
 * taps at the same places on the screen play the same game; and the merge droplets stay
 * inside the field (between the walls, above the floor) whatever the size.
 */
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "game/box_obj.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "tests/game/game_world.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using game::BoxObj;
using game_test::TestWorld;
using game_test::WorldOptions;

struct Size
{
    int width;
    int height;
};

constexpr Size SIZES[] = {{1080, 1920}, {720, 1280}, {600, 1066}, {540, 960}};

WorldOptions At(Size size)
{
    WorldOptions options;
    options.width = size.width;
    options.height = size.height;
    return options;
}

std::string Name(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

/// Screen pixels between the inner faces of the walls, at the floor.
float BoxWidthInPixels(const TestWorld& w)
{
    const float half = w.Layout().boxHalfWidth;
    return w.ScreenPoint(half, w.Layout().floorY).x - w.ScreenPoint(-half, w.Layout().floorY).x;
}

/// Screen pixels across the fruit's picture.
float FruitWidthInPixels(const TestWorld& w, BoxObj& fruit)
{
    const engine::Rect bounds = fruit.SpriteRenderer()->Bounds();
    return w.ScreenPoint(bounds.xMax(), bounds.y).x - w.ScreenPoint(bounds.xMin(), bounds.y).x;
}

// Every level's fruit is the same share of the box's width at every size, and its pixels
// shrink with the screen's width as the walls do.
TEST(FieldScale, FruitsKeepTheirSizeAgainstTheBoxAtEveryScreenSize)
{
    std::vector<float> reference; // share of the box per level at 1080 × 1920
    float referenceFruitPixels = 0.0f;
    for (const Size size : SIZES)
    {
        SCOPED_TRACE(Name(size));
        TestWorld w(At(size));
        w.StepFrames(1);
        const float box = BoxWidthInPixels(w);
        EXPECT_NEAR(box / static_cast<float>(size.width), 2.0f * w.Layout().boxHalfWidth / 10.8f, 0.01f)
            << "the box spans the same share of the screen's width";
        for (int level = 0; level <= game::MAX_LEVEL; ++level)
        {
            BoxObj& fruit = w.SpawnFruit(level, 0.0f, 0.0f, game::BoxState::Create);
            w.StepFrames(1);
            const float share = FruitWidthInPixels(w, fruit) / box;
            if (size.width == 1080)
            {
                reference.push_back(share);
                if (level == 5)
                    referenceFruitPixels = FruitWidthInPixels(w, fruit);
            }
            else
            {
                EXPECT_NEAR(share, reference[static_cast<std::size_t>(level)], 0.005f) << "level " << level;
                if (level == 5)
                {
                    EXPECT_NEAR(FruitWidthInPixels(w, fruit) / referenceFruitPixels,
                                static_cast<float>(size.width) / 1080.0f, 0.01f);
                }
            }
            // The body is as big as the picture, in world units, at every size.
            EXPECT_NEAR(fruit.GetHalfWidthX(), w.Radius(level), 0.01f) << "level " << level;
            engine::Destroy(&fruit.GetObject());
            w.StepFrames(1);
        }
    }
}

struct Played
{
    int score = 0;
    std::vector<int> levels;
    std::vector<float> x;
    std::vector<float> y;
};

/// Taps over fixed places of the box (the screen point of each world x at this size), one
/// for every launcher fruit, then lets the board settle.
Played PlayTaps(Size size)
{
    TestWorld w(At(size));
    w.StartPlaying();
    game::LevelCtrl& level = w.RunningLevel();
    // Metres from the box's middle, left to right and back: neighbours of the same level meet.
    const float places[] = {0.0f, -1.9f, 1.9f, 0.0f, -2.35f, 2.35f, -0.95f, 0.95f, 0.0f, -1.4f, 1.4f, 0.0f};
    for (const float x : places)
    {
        if (!w.StepUntil([&] { return level.CurrentThrowBoxObj() != nullptr; }, 600))
            ADD_FAILURE() << "no launcher fruit";
        w.Tap(w.ScreenPoint(x, 0.0f), 0);
        w.StepSeconds(0.2);
    }
    w.StepSeconds(4.0);
    Played p;
    p.score = game::LogicCtrl::Instance().CurrentScore();
    for (BoxObj* box : w.Fruits())
    {
        p.levels.push_back(box->CurrentLevel());
        p.x.push_back(box->GetTransform().LocalPosition().x);
        p.y.push_back(box->GetTransform().LocalPosition().y);
    }
    return p;
}

// The same seed and the same taps make the same board and score at every size.
TEST(FieldScale, TheSameTapsPlayTheSameGameAtEverySize)
{
    const Played reference = PlayTaps(SIZES[0]);
    ASSERT_GT(reference.score, 0) << "the taps made merges";
    for (const Size size : SIZES)
    {
        SCOPED_TRACE(Name(size));
        const Played p = PlayTaps(size);
        EXPECT_EQ(p.score, reference.score);
        ASSERT_EQ(p.levels, reference.levels);
        for (std::size_t i = 0; i < p.x.size(); ++i)
        {
            EXPECT_NEAR(p.x[i], reference.x[i], 0.05f) << "fruit " << i;
            EXPECT_NEAR(p.y[i], reference.y[i], 0.05f) << "fruit " << i;
        }
    }
}

// Merges on the floor and against both walls: no droplet of the merge effect is drawn past
// a wall or below the floor, at any size, on any frame of the effect's life.
TEST(FieldScale, MergeDropletsStayInsideTheField)
{
    for (const Size size : SIZES)
    {
        SCOPED_TRACE(Name(size));
        TestWorld w(At(size));
        w.StartPlaying();
        const game_test::TestWorld& cw = w;
        const float half = cw.Layout().boxHalfWidth;
        const float floorY = cw.Layout().floorY;
        const int level = 4;
        const float r = w.Radius(level) * 0.97f;
        // Pairs in the middle of the floor and in both bottom corners, just touching.
        for (const float x : {0.0f, -half + r, half - 3.0f * r})
        {
            w.SpawnFruit(level, x, w.RestingY(level));
            w.SpawnFruit(level, x + 2.0f * r - 0.02f, w.RestingY(level));
        }
        int seenParticles = 0;
        for (int frame = 0; frame < 90; ++frame)
        {
            w.StepFrames(1);
            for (engine::ParticleSystem* ps :
                 w.RunningLevel().boxRoot->GetComponentsInChildren<engine::ParticleSystem>())
            {
                const engine::Vec2 origin = ps->GetTransform().Position().xy();
                for (const auto& p : ps->Particles())
                {
                    ++seenParticles;
                    const engine::Vec2 c = origin + p.position;
                    const float s = p.size * 0.5f;
                    ASSERT_GE(c.y - s, floorY - 1e-4f) << "a droplet below the floor, frame " << frame;
                    ASSERT_GE(c.x - s, -half - 1e-4f) << "a droplet past the left wall, frame " << frame;
                    ASSERT_LE(c.x + s, half + 1e-4f) << "a droplet past the right wall, frame " << frame;
                }
            }
        }
        EXPECT_GT(seenParticles, 0) << "the merges played their effect";
        // Three merges scored (level + 2 each); the new fruits may have merged on since.
        EXPECT_GE(game::LogicCtrl::Instance().CurrentScore(), 3 * (level + 2));
    }
}

} // namespace
