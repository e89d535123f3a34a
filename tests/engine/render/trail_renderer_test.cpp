/*
 * Checks when a trail adds and drops points, and how its ribbon looks. New points are taken as
 * frames are stepped, so the tests move the object first and then step the engine, 60 frames to
 * the second. Hiding the object or calling Clear takes effect at once, without a frame. The last
 * test renders the trail and reads its colours at pixels worked out from 10 pixels per unit around
 * (45, 80).
 */
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/trail_renderer.h"
#include "tests/engine/render/render_fixture.h"

namespace
{
using namespace engine;
using namespace render_test;

class TrailRendererTest : public RenderFixture
{
protected:
    TrailRenderer& MakeTrail()
    {
        SceneObject& object = SceneObject::Create("trail");
        TrailRenderer& trail = object.AddComponent<TrailRenderer>();
        // Half a second is 30 frames, short enough for a test to step through.
        trail.SetTime(0.5f);
        trail.SetMinVertexDistance(0.5f);
        return trail;
    }
};

TEST_F(TrailRendererTest, AddsPointsByDistanceAndDropsThemAfterTheirTime)
{
    TrailRenderer& trail = MakeTrail();
    Transform& t = trail.GetTransform();
    engine_->StepFrames(1);
    EXPECT_EQ(trail.PositionCount(), 1) << "the first point where the object is";
    t.SetPosition({0.3f, 0, 0});
    engine_->StepFrames(1);
    EXPECT_EQ(trail.PositionCount(), 1) << "moved less than the minimum distance";
    // The distance counts from the last stored point, not from the last position: 0.6 from x = 0
    // passes the minimum of 0.5, though this move is only 0.3.
    t.SetPosition({0.6f, 0, 0});
    engine_->StepFrames(1);
    ASSERT_EQ(trail.PositionCount(), 2);
    EXPECT_FLOAT_EQ(trail.GetPosition(1).x, 0.6f);

    // Standing still for 0.5 s: both points age out (the first is 2 frames older).
    engine_->StepFrames(29);
    // By now the first point is 31 frames old (0.517 s) and gone, the second 29 frames (0.483 s)
    // and still kept.
    EXPECT_EQ(trail.PositionCount(), 1);
    engine_->StepFrames(2);
    ASSERT_EQ(trail.PositionCount(), 1)
        << "the old points are gone; a fresh one marks where the object stands";
    EXPECT_FLOAT_EQ(trail.GetPosition(0).x, 0.6f);

    trail.SetEmitting(false);
    t.SetPosition({5, 0, 0});
    engine_->StepFrames(1);
    ASSERT_EQ(trail.PositionCount(), 1) << "not emitting: no point for the move";
    EXPECT_FLOAT_EQ(trail.GetPosition(0).x, 0.6f);
}

TEST_F(TrailRendererTest, HidingClearsAndClearEmpties)
{
    TrailRenderer& trail = MakeTrail();
    // Each move of 1 unit exceeds the minimum distance, and four frames are too few for a point to
    // age out.
    for (int i = 0; i < 4; ++i)
    {
        trail.GetTransform().SetPosition({static_cast<float>(i), 0, 0});
        engine_->StepFrames(1);
    }
    EXPECT_EQ(trail.PositionCount(), 4);
    trail.GetObject().SetActive(false);
    EXPECT_EQ(trail.PositionCount(), 0);
    trail.GetObject().SetActive(true);
    engine_->StepFrames(1);
    EXPECT_EQ(trail.PositionCount(), 1) << "starts afresh where the object is";
    trail.Clear();
    EXPECT_EQ(trail.PositionCount(), 0);
}

TEST_F(TrailRendererTest, DrawsARibbonFromStartToEndWidthAndColour)
{
    AddCamera(Color::Black());
    TrailRenderer& trail = MakeTrail();
    trail.SetTime(1.0f);
    trail.SetMinVertexDistance(0.1f);
    trail.SetStartWidth(2.0f);
    trail.SetEndWidth(2.0f);
    trail.SetStartColor(Color::Red());
    trail.SetEndColor({0, 0, 1, 1});
    // Falls from y = 6 to y = -6 over 60 frames (one second), 0.2 units a frame.
    for (int i = 0; i <= 60; ++i)
    {
        trail.GetTransform().SetPosition({0, 6.0f - 0.2f * i, 0});
        engine_->StepFrames(1);
    }
    const FramePixels pixels = Render();
    // Near the object (y = -6, pixel 20) the trail is red, near its old end (y = 5.8) blue,
    // and 2 units (20 pixels) wide around x = 45.
    const Color head = pixels.At(45, 24);
    const Color tail = pixels.At(45, 134);
    EXPECT_GT(head.r, 0.8f);
    EXPECT_LT(head.b, 0.2f);
    EXPECT_GT(tail.b, 0.7f);
    EXPECT_LT(tail.r, 0.3f);
    // Half way down, red and blue are each about half, so their sum is what shows that the ribbon
    // (x 35..55) covers this pixel.
    EXPECT_GT(pixels.At(36, 80).r + pixels.At(36, 80).b, 0.9f) << "inside the width";
    EXPECT_TRUE(SameColor(pixels.At(33, 80), Color::Black(), 0)) << "outside the width";
}

} // namespace
