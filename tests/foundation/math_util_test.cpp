/*
 * Checks helpers for angles, rectangles, easing and random choice. The random functions draw from
 * one shared generator, so every test that uses them sets the seed first, which makes its outcome
 * the same on each run. Saving and restoring the generator's state is tested by comparing the
 * draws that follow. ToolUnit's pickers are checked next to those of MathUtil.
 */
#include "engine/core/debug_log.h"
#include "foundation/math_util.h"
#include "foundation/tool_unit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

using namespace foundation;

namespace
{
TEST(MathUtil, ReduceAngleIntoHalfOpenRange)
{
    struct Case
    {
        float angle;
        float reduced;
    };
    // The result lies above -180 and goes up to 180 inclusive, so -180 becomes 180. Whole turns
    // are taken off: 540 - 360 = 180, and -725 + 720 = -5.
    for (const Case& c : {Case{190, -170},
                          {-190, 170},
                          {180, 180},
                          {-180, 180},
                          {540, 180},
                          {360, 0},
                          {725, 5},
                          {-725, -5},
                          {0, 0}})
    {
        SCOPED_TRACE(c.angle);
        EXPECT_FLOAT_EQ(MathUtil::ReduceAngle(c.angle), c.reduced);
    }
}

TEST(MathUtil, RectanglesThatOnlyTouchDoNotIntersect)
{
    const engine::Rect a{0, 0, 10, 10};
    EXPECT_TRUE(MathUtil::RectIntersect(a, {9, 9, 5, 5}));
    // The second rectangle starts at x = 10, just where the first ends. A shared edge has no area
    // and does not count, while full containment in the last case does.
    EXPECT_FALSE(MathUtil::RectIntersect(a, {10, 0, 5, 5}));
    EXPECT_FALSE(MathUtil::RectIntersect(a, {0, -5, 10, 5}));
    EXPECT_TRUE(MathUtil::RectIntersect(a, {2, 2, 1, 1}));
}

TEST(MathUtil, ComparisonsOrientationAndRotation)
{
    // 5e-7 is about four float steps at 1.0, so the two numbers really differ and only the
    // tolerance makes them equal.
    EXPECT_TRUE(MathUtil::IsEqual(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(MathUtil::IsEqual(1.0f, 1.00001f));
    EXPECT_TRUE(MathUtil::IsZero(-9e-7f));
    EXPECT_TRUE(MathUtil::CCW({1, 0}, {0, 1}));
    EXPECT_FALSE(MathUtil::CCW({0, 1}, {1, 0}));
    // Parallel vectors have a cross product of 1 * 2 - 1 * 2 = 0, which does not count as
    // counter-clockwise.
    EXPECT_FALSE(MathUtil::CCW({1, 1}, {2, 2}));
    const engine::Vec2 r = MathUtil::RotateDegrees({1, 0}, 90);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
}

TEST(MathUtil, EasingCurves)
{
    EXPECT_FLOAT_EQ(MathUtil::EaseIn(0.5f, 2), 0.25f);
    EXPECT_FLOAT_EQ(MathUtil::EaseIn(2.0f, 2), 1.0f);
    EXPECT_FLOAT_EQ(MathUtil::EaseOut(0.5f, 2), 0.75f);
    // The first half is (2 * 0.25)^2 / 2 = 0.125; the second half mirrors it, 1 - (2 * 0.25)^2 / 2
    // = 0.875.
    EXPECT_FLOAT_EQ(MathUtil::EaseInOut(0.25f, 2), 0.125f);
    EXPECT_FLOAT_EQ(MathUtil::EaseInOut(0.75f, 2), 0.875f);
    // Without the clamp, the second half would raise 2 - 2 * 1.5 = -1 to the power 0.5.
    EXPECT_FLOAT_EQ(MathUtil::EaseInOut(1.5f, 0.5f), 1.0f); // clamped, not NaN
}

TEST(MathUtil, SeededDrawsRepeatAndStayInRange)
{
    MathUtil::InitRandomSeed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i)
        first.push_back(MathUtil::RandomRange(3, 7));
    MathUtil::InitRandomSeed(42);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(MathUtil::RandomRange(3, 7), first[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](int v) { return v >= 3 && v < 7; }));
    // The upper bound 7 is excluded, so 6 is the largest value, and it has to turn up. The
    // inclusive form below must reach its bound of 3.
    EXPECT_NE(std::count(first.begin(), first.end(), 6), 0);

    bool sawMax = false;
    for (int i = 0; i < 200; ++i)
    {
        const int v = MathUtil::RandomRangeInclusive(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        sawMax = sawMax || v == 3;
    }
    EXPECT_TRUE(sawMax);
    for (int i = 0; i < 50; ++i)
    {
        // The argument is a chance in percent: 0 never gives true and 100 always does.
        EXPECT_FALSE(MathUtil::RandomBool(0));
        EXPECT_TRUE(MathUtil::RandomBool(100));
        const int g = MathUtil::GaussianRange(10, 20);
        EXPECT_GE(g, 10);
        EXPECT_LT(g, 20);
        EXPECT_GE(MathUtil::GaussianRangeAbs(5, 10), 0);
    }
}

TEST(MathUtil, WeightedChoice)
{
    MathUtil::InitRandomSeed(7);
    const std::vector<int> onlyMiddle{0, 5, 0};
    const std::vector<int> lastOnly{0, 0, 3};
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_EQ(MathUtil::RandomIndex(onlyMiddle), 1);
        EXPECT_EQ(ToolUnit::GetRandomIndex(onlyMiddle), 1);
        EXPECT_EQ(ToolUnit::RandomIndex(lastOnly, 2), 0); // the limit leaves no weight: 0
        // An empty list also gives 0, so the result alone does not tell a caller that there was
        // nothing to choose from.
        EXPECT_EQ(MathUtil::RandomIndex(std::vector<int>{}), 0);
    }
    std::vector<int> counts(3);
    const std::vector<int> weights{1, 2, 7};
    for (int i = 0; i < 10000; ++i)
        ++counts[static_cast<std::size_t>(MathUtil::RandomIndex(weights))];
    // The weights add up to 10, so 10000 draws should give about 7000 and 1000. The margins are
    // more than six standard deviations wide, about 46 and 30 draws each.
    EXPECT_NEAR(counts[2], 7000, 300);
    EXPECT_NEAR(counts[0], 1000, 200);
}

TEST(MathUtil, RandomStateSavesAndRestores)
{
    MathUtil::InitRandomSeed(1);
    // One draw moves the generator on, so the saved state is not simply that of a fresh seed.
    MathUtil::RandomRange(0, 100);
    const std::string state = MathUtil::SaveRandomState();
    std::vector<int> after;
    for (int i = 0; i < 10; ++i)
        after.push_back(MathUtil::RandomRange(0, 1000000));
    ASSERT_TRUE(MathUtil::RestoreRandomState(state));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(MathUtil::RandomRange(0, 1000000), after[static_cast<std::size_t>(i)]);

    engine::LogCapture capture;
    const std::string before = MathUtil::SaveRandomState();
    // Refused are empty text, missing members, all zeros, a negative number and 4294967296, which
    // is one more than 32 bits can hold. Each attempt logs one error and leaves the generator as
    // it was.
    for (const char* bad : {"", "{}", R"({"s0":1,"s1":2,"s2":3})", R"({"s0":0,"s1":0,"s2":0,"s3":0})",
                            R"({"s0":-1,"s1":2,"s2":3,"s3":4})", R"({"s0":4294967296,"s1":2,"s2":3,"s3":4})"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(MathUtil::RestoreRandomState(bad));
        EXPECT_EQ(MathUtil::SaveRandomState(), before);
    }
    EXPECT_EQ(capture.Count(engine::LogChannel::Error), 6);
}

TEST(MathUtil, ShuffleKeepsElementsAndRange)
{
    MathUtil::InitRandomSeed(3);
    std::vector<int> list(20);
    std::iota(list.begin(), list.end(), 0);
    // Positions 0 to 4 and 15 to 19 must keep their elements. The sorted copy shows that nothing
    // was lost or doubled.
    MathUtil::RandomShuffle(list, 5, 10);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list[static_cast<std::size_t>(i)], i);
    for (int i = 15; i < 20; ++i)
        EXPECT_EQ(list[static_cast<std::size_t>(i)], i);
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i);
    // A shuffle could by chance leave the order unchanged; the fixed seed keeps this check from
    // failing at random.
    EXPECT_FALSE(std::is_sorted(list.begin() + 5, list.begin() + 15));

    const std::vector<std::string> names{"a", "b"};
    const std::string& pick = ToolUnit::GetRandomInList(names);
    EXPECT_TRUE(pick == "a" || pick == "b");
    // Unlike RandomIndex, which returns 0, picking an element from an empty list throws, as there
    // is no element to return.
    EXPECT_THROW(ToolUnit::GetRandomInList(std::vector<int>{}), std::out_of_range);
}
} // namespace
