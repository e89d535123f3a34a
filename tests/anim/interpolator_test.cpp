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
                          {"ease-in", 0.3f, 1.0f},            // no power: 0, a jump to the end
                          {"ease-in x", 0.0f, 1.0f},          // unreadable power: 0 too
                          {"bezier(0,0,1,1)", 0.25f, 0.125f}, // not known to the factory
                          {"ease-in +3", 0.5f, 0.125f},       // a sign in front of the power is read
                          {"", 0.75f, 0.875f}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(InterpolatorFactory::Get(c.text)->Interpolate(c.t), c.expected, 1e-5f);
    }
}

TEST(InterpolatorFactory, CachesByTextAndSharesTheDefault)
{
    // An unknown name yields the shared default object itself, so the comparisons here are of
    // pointers and not of curve values.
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
    for (const Point p :
         {Point{0.1f, 0.00376f}, {0.3f, 0.04740f}, {0.49f, 0.30142f}, {0.7f, 0.95260f}, {0.9f, 0.99624f}})
        EXPECT_NEAR(steep.Interpolate(p.t), p.y, 1e-2f)
            << p.t; // x is solved to 1e-5: y follows a steep slope
}

TEST(CubicBezierInterpolator, RefusesBadControlPointsAndTexts)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    for (const Case& c :
         {Case{"bezier(1, 2)", "Cannot parse CubicBezierInterpolator: bezier(1, 2)"},
          {"bezier(0.1, 0.2, 0.3)", "Cannot parse CubicBezierInterpolator: bezier(0.1, 0.2, 0.3)"},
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
    EXPECT_THROW(CubicBezierInterpolator(1.01f, 0, 0, 1), std::invalid_argument);
    EXPECT_THROW(CubicBezierInterpolator(0, 0, -0.01f, 1), std::invalid_argument);
    // Both ends of 0..1 are allowed for either control's x.
    EXPECT_NO_THROW(CubicBezierInterpolator(1, 0, 0, 1));
    EXPECT_NO_THROW(CubicBezierInterpolator(0, 0, 1, 1));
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
    // Between the keys the curve bulges symmetrically (values of the Bézier segments worked
    // out to full precision).
    EXPECT_NEAR(spline.Interpolate(0.25f), 6.3706f, 0.02f);
    EXPECT_NEAR(spline.Interpolate(0.75f), 6.3706f, 0.02f);
    spline.set_tension(1.0f);
    const std::vector<float> two{0, 0, 0, 4, 8, 16};
    const engine::Vec2 v = spline.Interpolate2D(&two, 2.0f, false);
    EXPECT_NEAR(v.x, 4.0f, 1e-4f);
    EXPECT_NEAR(v.y, 8.0f, 1e-4f);
    CatmullRomInterpolator unset;
    float dst[2];
    EXPECT_THROW(unset.Interpolate(nullptr, 2, dst, 0.5f, true), std::logic_error);
}

TEST(CatmullRomInterpolator, SegmentsOfUnevenKeysAtEachTension)
{
    // Five keys at uneven times; the expected values follow the segment rule and the Bézier
    // controls of each tension, worked out to full precision. Tension 1 is the straight line.
    const std::vector<float> keys{0, 0, 1, 4, 3, 2, 4, 8, 6, 5};
    struct Case
    {
        float tension;
        float t;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 0.5f, 2.7295f}, {0.0f, 1.0f, 4.0f},    {0.0f, 2.0f, 2.875f},  {0.0f, 3.5f, 5.0625f},
        {0.0f, 5.0f, 6.992f},  {0.0f, 6.0f, 5.0f},    {0.5f, 0.5f, 2.3401f}, {0.5f, 2.0f, 2.9375f},
        {0.5f, 3.5f, 5.0312f}, {0.5f, 5.0f, 6.7397f}, {1.0f, 0.5f, 2.0f},    {1.0f, 2.0f, 3.0f},
        {1.0f, 5.0f, 6.5f},    {1.0f, 6.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.tension) + " at " + std::to_string(c.t));
        CatmullRomInterpolator spline;
        spline.set_tension(c.tension);
        EXPECT_NEAR(spline.Interpolate1D(&keys, c.t, false), c.expected, 0.01f);
    }
    // The same keys through the normalised time of the stored frames: 0.25 of 6 is 1.5.
    CatmullRomInterpolator stored;
    stored.SetFrames(2, keys);
    EXPECT_NEAR(stored.Interpolate(0.0f / 6.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(stored.Interpolate(2.0f / 6.0f), 2.875f, 0.01f);
    EXPECT_NEAR(stored.Interpolate(1.5f), 5.0f, 1e-4f) << "past the end: the last key";
}

TEST(CubicBezierInterpolator, TheCommonEaseCurve)
{
    // bezier(0.25, 0.1, 0.25, 1) at 0.5 (to full precision 0.802403).
    CubicBezierInterpolator ease(0.25f, 0.1f, 0.25f, 1.0f);
    EXPECT_NEAR(ease.Interpolate(0.5f), 0.8024f, 2e-3f);
}

TEST(Damping, SpringFrom0To500SnapsAndFinishesOnTheNextStep)
{
    Damping spring;
    spring.Tolerance = 1.0f;
    spring.SetFriction(0.0f, 30.0f);
    // A friction of 30 gives a tension of 30² / 4 = 225, the critical damping at which a spring
    // settles fastest without swinging past its target.
    EXPECT_FLOAT_EQ(spring.Tension(), 225.0f);
    spring.Reset(0.0f, 0.0f, 500.0f);
    ASSERT_FALSE(spring.Finished());
    int steps = 0;
    float value = 0.0f;
    // The remaining distance is 500 · (1 + 15t) · e^(−15t), which falls to the tolerance of 1 at
    // about 0.56 s. That step snaps to the target and only announces the finish; one more call to
    // Next makes Finished true, and after that the time stands still.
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
    // The value drops below its start although the target lies at +1000, so no pull towards the
    // target is at work.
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
    // Times before the first key or after the last one take that key's value: −3 and 40 both give
    // 0.
    for (const Case& c : {Case{-3, 0}, {5, 0.5f}, {10, 1}, {15, 0.5f}, {20, 0}, {40, 0}})
    {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(hold.Interpolate(c.time)[0], c.expected, 1e-5f);
    }
    UIAnimationFrame loop;
    // A final key whose time goes back marks a loop: after frame 20 the track continues at frame
    // 10, and the 7 is never shown. Time 37.5 is 27.5 past the wrap frame, which leaves 7.5 after
    // whole rounds of 10, so it reads frame 17.5 and gives 0.25.
    loop.Init("alpha", 2, {0, 0, 10, 1, 20, 0, 10, 7}, 0, nullptr);
    EXPECT_EQ(loop.wrapFrame, 10.0f);
    EXPECT_EQ(loop.lastFrame, 20.0f);
    for (const Case& c : {Case{5, 0.5f}, {15, 0.5f}, {25, 0.5f}, {30, 1.0f}, {37.5f, 0.25f}})
    {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(loop.Interpolate(c.time)[0], c.expected, 1e-5f);
    }
    UIAnimationFrame eased;
    // Halfway, ease-in 2 gives 0.5² = 0.25, and both components use it: 25 of 100 and −10 of −40.
    eased.Init("translate", 3, {0, 0, 0, 10, 100, -40}, 0, InterpolatorFactory::Get("ease-in 2"));
    const float* v = eased.Interpolate(5);
    EXPECT_NEAR(v[0], 25.0f, 1e-4f);
    EXPECT_NEAR(v[1], -10.0f, 1e-4f);
    UIAnimationFrame none;
    none.Init("rotate", 2, {}, 0, nullptr);
    // A track without keys answers null, so callers have to test the pointer before reading from
    // it.
    EXPECT_EQ(none.Interpolate(1), nullptr);
    UIAnimationFrame single;
    single.Init("scale", 2, {3, 0.5f}, 0, nullptr);
    EXPECT_FLOAT_EQ(single.Interpolate(7)[0], 0.5f);
}
