/** @file
 * Fruits do not build balanced towers, through the real scene: fruits of mixed sizes let go
 * at one x from the launcher's height, each onto the one before, and the launcher's own
 * fruits dropped by taps at one place as a player would. A fruit that comes to rest on the
 * top of a smaller fruit rolls off it within about two seconds; the pile they make still
 * settles and falls asleep, and a fruit dropped on the empty floor stays where it landed.
 */
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body_2d.h"
#include "game/box_obj.h"
#include "game/game_types.h"
#include "game/level_ctrl.h"
#include "tests/game/game_world.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using game::BoxObj;
using game_test::TestWorld;

constexpr float DT = TestWorld::DT;

/// A fruit of `level`, made as the game makes that level's fruits, let go at `x` from the
/// launcher's height.
BoxObj& DropAt(TestWorld& w, int level, float x)
{
    return w.SpawnFruit(level, x, w.Layout().launcherY);
}

engine::Vec2 At(const BoxObj& box)
{
    return box.GetTransform().LocalPosition().xy();
}

bool Touching(const TestWorld& w, BoxObj& a, BoxObj& b)
{
    const float reach = (w.Radius(a.CurrentLevel()) + w.Radius(b.CurrentLevel())) * 0.97f;
    const engine::Vec2 d = At(a) - At(b);
    return std::hypot(d.x, d.y) < reach + 0.03f;
}

/// The smaller fruit that `top` is perched on: a fruit of a lower level under it, whose centre
/// is within a third of its own radius of `top`'s x, touching it, and the only thing that
/// holds `top` up (no other fruit below `top`'s centre touches it, nor a wall). Null when none.
const BoxObj* PerchOf(const TestWorld& w, BoxObj& top)
{
    const engine::Vec2 p = At(top);
    const float r = w.Radius(top.CurrentLevel());
    if (std::fabs(p.x) + r > w.Layout().boxHalfWidth - 0.05f)
        return nullptr; // leaning on a wall
    const BoxObj* under = nullptr;
    for (BoxObj* other : w.Fruits())
    {
        if (other == &top || At(*other).y >= p.y || !Touching(w, top, *other))
            continue;
        if (under)
            return nullptr; // held by two: a cradle, not a perch
        under = other;
    }
    if (!under || under->CurrentLevel() >= top.CurrentLevel() ||
        std::fabs(At(*under).x - p.x) >= w.Radius(under->CurrentLevel()) / 3.0f)
        return nullptr;
    return under;
}

/// Follows `fruit` for `seconds`: the longest time it stayed perched on a smaller fruit's top
/// (0 when it never was, or merged away first).
double LongestPerch(TestWorld& w, BoxObj& fruit, double seconds)
{
    double perched = 0.0, longest = 0.0;
    for (int frame = 0; frame < static_cast<int>(seconds / DT); ++frame)
    {
        w.StepFrames(1);
        bool alive = false;
        for (BoxObj* b : w.Fruits())
            alive |= b == &fruit;
        if (!alive)
            break; // merged away
        perched = PerchOf(w, fruit) ? perched + DT : 0.0;
        longest = std::max(longest, perched);
    }
    return longest;
}

/// Levels dropped one after the other at one x: big on small, never two alike in a row.
const std::vector<std::vector<int>> TOWERS = {
    {0, 4, 1, 5, 2, 6},
    {1, 3, 0, 5, 2, 4, 0, 6},
    {2, 5, 0, 3, 1, 6, 2, 4},
    {0, 3, 0, 4, 1, 5, 0, 6},
};

struct TowerResult
{
    int perchedLanding = 0;    ///< drops that came to a stop on a smaller fruit's top
    double worstSeconds = 0.0; ///< longest time such a fruit stayed there
    int stillPerched = 0;      ///< fruits on a smaller fruit's top at the end
    bool asleep = false;       ///< every body asleep at the end
    std::string what;          ///< the fruits still perched
};

TowerResult PlayTower(const std::vector<int>& levels, float x)
{
    TestWorld w;
    w.StartPlaying();
    TowerResult r;
    for (int level : levels)
    {
        const double longest = LongestPerch(w, DropAt(w, level, x), 4.0);
        r.perchedLanding += longest > 0.0;
        r.worstSeconds = std::max(r.worstSeconds, longest);
    }
    w.StepSeconds(6.0);
    r.asleep = true;
    for (BoxObj* b : w.Fruits())
    {
        if (const BoxObj* under = PerchOf(w, *b))
        {
            ++r.stillPerched;
            r.what += "level " + std::to_string(b->CurrentLevel()) + " on level " +
                      std::to_string(under->CurrentLevel()) + " at x " + std::to_string(At(*b).x) + "; ";
        }
        if (const engine::RigidBody2D* body = b->RigidBody(); body && body->IsAwake())
            r.asleep = false;
    }
    return r;
}

// Towers of mixed sizes, each fruit let go at one x onto the one before, at three places in
// the box: every fruit that comes to rest on a smaller fruit's top leaves it within two
// seconds, none is left there, and six seconds after the last drop the pile is asleep.
TEST(Tower, AFruitOnASmallerFruitsTopRollsOffWithinTwoSeconds)
{
    int landings = 0;
    for (const auto& levels : TOWERS)
        for (const float x : {0.0f, -1.7f, 2.3f})
        {
            std::string name = "x " + std::to_string(x) + ", levels";
            for (int level : levels)
                name += " " + std::to_string(level);
            SCOPED_TRACE(name);
            const TowerResult r = PlayTower(levels, x);
            landings += r.perchedLanding;
            EXPECT_LE(r.worstSeconds, 2.0) << "a fruit stayed on a smaller fruit's top";
            EXPECT_EQ(r.stillPerched, 0) << r.what;
            EXPECT_TRUE(r.asleep) << "the pile did not settle";
        }
    EXPECT_GT(landings, 0) << "the drops landed on smaller fruits (the case under test)";
}

// The launcher's fruits, each tapped down at the same place on the screen as a player would:
// no fruit balances on a smaller one for more than two seconds, and the pile never reaches
// the fail line (a column of sixteen small fruits would).
TEST(Tower, TapsAtOnePlaceMakeAPileNotAColumn)
{
    for (const float x : {0.0f, -2.0f})
    {
        SCOPED_TRACE("x " + std::to_string(x));
        TestWorld w;
        w.StartPlaying();
        game::LevelCtrl& level = w.RunningLevel();
        double worst = 0.0;
        for (int drop = 0; drop < 16; ++drop)
        {
            ASSERT_TRUE(w.StepUntil([&] { return level.CurrentThrowBoxObj() != nullptr; }, 600))
                << "no launcher fruit after " << drop << " drops";
            BoxObj& fruit = *level.CurrentThrowBoxObj();
            w.Tap(w.ScreenPoint(x, 0.0f), 0);
            worst = std::max(worst, LongestPerch(w, fruit, 2.5));
        }
        w.StepSeconds(3.0);
        EXPECT_LE(worst, 2.0) << "a fruit stayed on a smaller fruit's top";
        EXPECT_EQ(level.LevelState(), game::LevelState::InGame) << "the pile reached the fail line";
    }
}

// A fruit left at rest on a smaller fruit's top, without the knock of a landing (as a revive
// leaves a lemon on an orange when the small fruits beside them go): it still rolls off
// within about two seconds, for every pair of a bigger fruit on a smaller one up to level 7
// (the slowest, two big fruits of next levels, take up to 2.5 s from a standstill).
TEST(Tower, AFruitSetDownOnASmallerFruitsTopRollsOff)
{
    for (int below = 0; below <= 6; ++below)
        for (int above = below + 1; above <= 7; ++above)
        {
            SCOPED_TRACE("level " + std::to_string(above) + " on level " + std::to_string(below));
            TestWorld w;
            w.StartPlaying();
            const float x = 0.7f;
            w.SpawnFruit(below, x, w.RestingY(below));
            const float top = w.RestingY(below) + (w.Radius(below) + w.Radius(above)) * 0.97f;
            BoxObj& fruit = w.SpawnFruit(above, x, top);
            const double longest = LongestPerch(w, fruit, 4.0);
            EXPECT_GT(longest, 0.0) << "it started on the top";
            EXPECT_LE(longest, 2.5);
        }
}

// A fruit let go over the empty floor lands where it was let go: it rocks to rest with its
// heavy side down after a short roll, and falls asleep within a few seconds (the fall itself
// takes 1.2 s).
TEST(Tower, AFruitOnTheEmptyFloorRestsNearWhereItWasDropped)
{
    for (int level = 0; level <= game::MAX_LEVEL; ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        TestWorld w;
        w.StartPlaying();
        BoxObj& fruit = DropAt(w, level, 0.5f);
        int frames = 0;
        while (frames < static_cast<int>(8.0 / DT) && (frames < 30 || fruit.RigidBody()->IsAwake()))
        {
            w.StepFrames(1);
            ++frames;
        }
        EXPECT_LE(frames * DT, 4.0) << "asleep only after " << frames * DT << " s";
        EXPECT_LT(std::fabs(At(fruit).x - 0.5f), 0.15f * w.Radius(level)) << "rolled to " << At(fruit).x;
        EXPECT_NEAR(At(fruit).y, w.RestingY(level), 0.1f * w.Radius(level)) << "on the floor";
    }
}

} // namespace
