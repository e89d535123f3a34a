#include "anim/damping.h"
#include "anim/interpolator.h"
#include "anim/ui_animation_frame.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace anim;

TEST(InterpolatorFactory, CurvesFromText)
{
    struct Case
    {
        const char* text;
        float t;
        float expected;
    };
    for (const Case& c : {Case{"ease-in-out 2", 0.25f, 0.125f},
                          {"ease-in-out 2", 0.5f, 0.5f},
                          {"ease-in-out 2", 0.75f, 0.875f},
                          {"ease-out 3", 0.5f, 0.875f},
                          {"ease-in 2", 0.5f, 0.25f},
                          {"sin 1", 0.25f, 1.0f},
                          {"linear", 0.3f, 0.3f},
                          {"ease-in", 0.3f, 1.0f},       // no power: 0, a jump to the end
                          {"ease-in x", 0.0f, 1.0f},     // unreadable power: 0 too
                          {"bezier(0,0,1,1)", 0.25f, 0.125f}, // not known to the factory
                          {"", 0.75f, 0.875f}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(InterpolatorFactory::Get(c.text)->Interpolate(c.t), c.expected, 1e-5f);
    }
}

TEST(InterpolatorFactory, CachesByTextAndSharesTheDefault)
{
    const auto unknown = InterpolatorFactory::Get("wobble 4");
    EXPECT_EQ(unknown, InterpolatorFactory::DefaultInterpolator());
    EXPECT_EQ(InterpolatorFactory::Get("wobble 4"), unknown);
    EXPECT_EQ(InterpolatorFactory::Get(""), InterpolatorFactory::DefaultInterpolator());
    const auto easeOut = InterpolatorFactory::Get("ease-out 3");
    EXPECT_EQ(InterpolatorFactory::Get("ease-out 3"), easeOut);
    EXPECT_NE(InterpolatorFactory::Get("ease-out 2"), easeOut);
}

TEST(CubicBezierInterpolator, SolvesXAndEvaluatesY)
{
    CubicBezierInterpolator straight(0, 0, 1, 1);
    for (float t : {0.1f, 0.5f, 0.9f})
        EXPECT_NEAR(straight.Interpolate(t), t, 2e-3f);
    CubicBezierInterpolator easeIn("bezier(0.42, 0, 1, 1)");
    EXPECT_NEAR(easeIn.Interpolate(0.5f), 0.315f, 2e-3f);
    // x outside 0..1 is passed through unsolved: y of the polynomial at that parameter.
    EXPECT_FLOAT_EQ(straight.Interpolate(0.0f), 0.0f);
    EXPECT_NEAR(straight.Interpolate(1.5f), 0.0f, 1e-6f); // 1.5 · (1.5 · (3 − 2 · 1.5))
    CubicBezierInterpolator empty("");
    EXPECT_NEAR(empty.Interpolate(0.4f), 0.4f, 2e-3f);
    // x of bezier(1, 0, 0, 1) has a flat point at 0.5, where the Newton steps stall and the
    // bisection finds the parameter (values from a bisection to full precision).
    CubicBezierInterpolator steep("bezier(1, 0, 0, 1)");
    struct Point
    {
        float t;
        float y;
    };
    for (const Point p : {Point{0.1f, 0.00376f}, {0.3f, 0.04740f}, {0.49f, 0.30142f}, {0.7f, 0.95260f}, {0.9f, 0.99624f}})
        EXPECT_NEAR(steep.Interpolate(p.t), p.y, 1e-2f) << p.t; // x is solved to 1e-5: y follows a steep slope
}

TEST(CubicBezierInterpolator, RefusesBadControlPointsAndTexts)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"bezier(1, 2)", "Cannot parse CubicBezierInterpolator: bezier(1, 2)"},
                          {"curve(0,0,1,1)", "Cannot parse CubicBezierInterpolator: curve(0,0,1,1)"},
                          {"bezier 0,0,1,1", "Cannot parse CubicBezierInterpolator: bezier 0,0,1,1"}})
    {
        try
        {
            CubicBezierInterpolator curve{std::string_view(c.text)};
            ADD_FAILURE() << c.text;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_THROW(CubicBezierInterpolator(-0.1f, 0, 1, 1), std::invalid_argument);
    EXPECT_THROW(CubicBezierInterpolator(0, 0, 1.1f, 1), std::invalid_argument);
    // A part that does not parse is 0.
    CubicBezierInterpolator partly("bezier(x, 0, 1, 1)");
    EXPECT_NEAR(partly.Interpolate(0.5f), 0.5f, 2e-3f);
}

TEST(CatmullRomInterpolator, PassesThroughItsKeys)
{
    CatmullRomInterpolator spline;
    EXPECT_THROW(spline.SetFrames(1, {0, 1}), std::invalid_argument);
    spline.SetFrames(2, {0, 0, 1, 10, 2, 0});
    EXPECT_NEAR(spline.Interpolate(0.5f), 10.0f, 0.05f); // the middle key, at normalised time 0.5
    EXPECT_NEAR(spline.Interpolate(0.0f), 0.0f, 1e-4f);
    spline.set_tension(1.0f);
    const std::vector<float> two{0, 0, 0, 4, 8, 16};
    const engine::Vec2 v = spline.Interpolate2D(&two, 2.0f, false);
    EXPECT_NEAR(v.x, 4.0f, 1e-4f);
    EXPECT_NEAR(v.y, 8.0f, 1e-4f);
    CatmullRomInterpolator unset;
    float dst[2];
    EXPECT_THROW(unset.Interpolate(nullptr, 2, dst, 0.5f, true), std::logic_error);
}

TEST(Damping, SpringFrom0To500SnapsAndFinishesOnTheNextStep)
{
    Damping spring;
    spring.Tolerance = 1.0f;
    spring.SetFriction(0.0f, 30.0f);
    EXPECT_FLOAT_EQ(spring.Tension(), 225.0f);
    spring.Reset(0.0f, 0.0f, 500.0f);
    ASSERT_FALSE(spring.Finished());
    int steps = 0;
    float value = 0.0f;
    while (!spring.FinishNextFrame() && steps < 1000)
    {
        value = spring.Next(1.0f / 60.0f);
        ++steps;
    }
    EXPECT_EQ(value, 500.0f); // exactly the target in the step that came within tolerance
    EXPECT_NEAR(spring.Time(), 0.57f, 0.05f);
    EXPECT_FALSE(spring.Finished());
    EXPECT_EQ(spring.Next(1.0f / 60.0f), 500.0f);
    EXPECT_TRUE(spring.Finished());
    const float timeAtRest = spring.Time();
    EXPECT_EQ(spring.Next(1.0f / 60.0f), 500.0f);
    EXPECT_EQ(spring.Time(), timeAtRest);
}

TEST(Damping, LongFramesAreCappedAndGravityReplacesTheSpring)
{
    Damping a;
    a.Reset(0, 0, 100);
    a.Next(1.0f); // one step of at most 1/30 s
    EXPECT_NEAR(a.Time(), 1.0f / 30.0f, 1e-6f);
    Damping fall;
    fall.Gravity = -10.0f;
    fall.Reset(0, 0, 1000);
    fall.Next(1.0f / 30.0f);
    EXPECT_LT(fall.Value(), 0.0f);
    Damping stopped;
    stopped.Reset(0, 0, 10);
    stopped.Next(0.0f);
    stopped.Stop();
    EXPECT_TRUE(stopped.Finished());
    EXPECT_EQ(stopped.Target(), stopped.Value());
}

TEST(UIAnimationFrame, HoldsItsLastKeyOrLoops)
{
    UIAnimationFrame hold;
    hold.Init("alpha", 2, {0, 0, 10, 1, 20, 0}, 0, nullptr);
    struct Case
    {
        float time;
        float expected;
    };
    for (const Case& c : {Case{-3, 0}, {5, 0.5f}, {10, 1}, {15, 0.5f}, {20, 0}, {40, 0}})
    {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(hold.Interpolate(c.time)[0], c.expected, 1e-5f);
    }
    UIAnimationFrame loop;
    loop.Init("alpha", 2, {0, 0, 10, 1, 20, 0, 10, 7}, 0, nullptr);
    EXPECT_EQ(loop.wrapFrame, 10.0f);
    EXPECT_EQ(loop.lastFrame, 20.0f);
    for (const Case& c : {Case{5, 0.5f}, {15, 0.5f}, {25, 0.5f}, {30, 1.0f}, {37.5f, 0.25f}})
    {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(loop.Interpolate(c.time)[0], c.expected, 1e-5f);
    }
    UIAnimationFrame eased;
    eased.Init("translate", 3, {0, 0, 0, 10, 100, -40}, 0, InterpolatorFactory::Get("ease-in 2"));
    const float* v = eased.Interpolate(5);
    EXPECT_NEAR(v[0], 25.0f, 1e-4f);
    EXPECT_NEAR(v[1], -10.0f, 1e-4f);
    UIAnimationFrame none;
    none.Init("rotate", 2, {}, 0, nullptr);
    EXPECT_EQ(none.Interpolate(1), nullptr);
    UIAnimationFrame single;
    single.Init("scale", 2, {3, 0.5f}, 0, nullptr);
    EXPECT_FLOAT_EQ(single.Interpolate(7)[0], 0.5f);
}
