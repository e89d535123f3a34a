/*
 * Checks how anchors, pivot, offsets and size combine into a rectangle's place, and how a canvas
 * maps its units to screen pixels or to a camera's world. Many tests use a 400 × 300 root at the
 * origin without a canvas, so world coordinates can be worked out by hand; the last ones go
 * through a canvas with its scaler or a camera. They compare stored properties as well as world
 * corners, so a value and the place it leads to are checked together. Results are read straight
 * after the setters, except that the screen-scaling test steps a frame first.
 */
#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_scaler.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "tests/engine/gui/gui_fixture.h"

#include <cmath>

using namespace engine;
using gui_test::Near;

namespace
{
// Builds rectangles without a canvas: a root of known size and children that start with the
// default centred anchors and pivot.
class RectTransformTest : public gui_test::GuiFixture
{
protected:
    /// A root UI object of 400 × 300 units at the origin: its rectangle is (−200, −150) to (200, 150)
    /// with the default centred pivot, and world = parent-local coordinates.
    RectTransform& MakeParent(Vec2 pivot = {0.5f, 0.5f})
    {
        SceneObject& object = CreateUIObject("Parent");
        RectTransform& rect = *GetRectTransform(object);
        rect.SetPivot(pivot);
        rect.SetSizeDelta({400.0f, 300.0f});
        // Puts the pivot, not the centre, on the origin: with pivot (0, 0) the rectangle spans (0,
        // 0) to (400, 300).
        rect.SetAnchoredPosition({});
        return rect;
    }

    // Leaves anchors, pivot and size as created, so a test sets whatever its numbers depend on.
    RectTransform& MakeChild(RectTransform& parent, const std::string& name = "Child")
    {
        return *GetRectTransform(CreateUIObject(name, &parent.GetObject()));
    }
};

// Inputs and results of one placement, tied together by three rules. The size is sizeDelta +
// (anchorMax − anchorMin) · parent size. The pivot lies anchoredPosition away from the point that
// divides the anchor span in the pivot's proportions. offsetMin is anchoredPosition − sizeDelta ·
// pivot, and offsetMax is offsetMin + sizeDelta.
struct PlacementCase
{
    const char* name;
    Vec2 parentPivot;
    Vec2 anchorMin;
    Vec2 anchorMax;
    Vec2 pivot;
    Vec2 anchoredPosition;
    Vec2 sizeDelta;
    // Expected
    Rect rect;
    // The child's pivot measured from the parent's pivot: a child in the middle has (0, 0) under a
    // centred parent pivot but (200, 150) when that pivot is the lower-left corner.
    Vec2 localPosition;
    // The lower-left corner measured from anchorMin; offsetMax is the upper-right corner measured
    // from anchorMax, so it is negative when the rectangle ends inside that anchor.
    Vec2 offsetMin;
    Vec2 offsetMax;
    Vec2 worldMin;
};
} // namespace

TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangle)
{
    // The top bar, traced: its anchors span the full width at the top, so the size is (400 + 0, 0
    // + 60). The pivot (0.5, 1) lies at (0, 150) + (0, −10) = (0, 140), and the bottom edge 60
    // lower at 80. offsetMin.y is −10 − 60 · 1 = −70 and offsetMax.y is −70 + 60 = −10.
    const PlacementCase cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {100, 50},
         {-50, -25, 100, 50},
         {10, 20},
         {-40, -5},
         {60, 45},
         {-40, -5}},
        {"lower-left corner",
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {0, 0},
         {5, 5},
         {100, 50},
         {0, 0, 100, 50},
         {-195, -145},
         {5, 5},
         {105, 55},
         {-195, -145}},
        {"stretched with margins",
         {0.5f, 0.5f},
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {-190, -130, 380, 260},
         {0, 0},
         {10, 20},
         {-10, -20},
         {-190, -130}},
        {"top bar",
         {0.5f, 0.5f},
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, -10},
         {0, 60},
         {-200, -60, 400, 60},
         {0, 140},
         {0, -70},
         {0, -10},
         {-200, 80}},
        {"lower-right badge",
         {0.5f, 0.5f},
         {1, 0},
         {1, 0},
         {1, 0},
         {-8, 8},
         {50, 50},
         {-50, 0, 50, 50},
         {192, -142},
         {-58, 8},
         {-8, 58},
         {142, -142}},
        {"stretched across, pivot at the left",
         {0.5f, 0.5f},
         {0, 0.5f},
         {1, 0.5f},
         {0, 0.5f},
         {10, 0},
         {-40, 50},
         {0, -25, 360, 50},
         {-190, 0},
         {10, -25},
         {-30, 25},
         {-190, -25}},
        {"parent pivot at its corner",
         {0, 0},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {-50, -50, 100, 100},
         {200, 150},
         {-50, -50},
         {50, 50},
         {150, 100}},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform& parent = MakeParent(c.parentPivot);
        RectTransform& child = MakeChild(parent);
        child.SetAnchors(c.anchorMin, c.anchorMax);
        child.SetPivot(c.pivot);
        child.SetSizeDelta(c.sizeDelta);
        child.SetAnchoredPosition(c.anchoredPosition);

        // This rectangle is relative to the child's own pivot, so the anchored position doesn't
        // enter it: pivot y 1 and height 60 give y = −60.
        EXPECT_TRUE(Near(child.GetRect(), c.rect));
        EXPECT_TRUE(Near(child.LocalPosition().xy(), c.localPosition));
        EXPECT_TRUE(Near(child.OffsetMin(), c.offsetMin));
        EXPECT_TRUE(Near(child.OffsetMax(), c.offsetMax));
        const auto corners = child.GetWorldCorners();
        EXPECT_TRUE(Near(corners[0].xy(), c.worldMin));
        // Neither object is rotated or scaled, so the size can be added directly to the lower-left
        // corner.
        EXPECT_TRUE(Near(corners[2].xy(), c.worldMin + c.rect.Size()));
        // Corner order: lower-left, upper-left, upper-right, lower-right.
        EXPECT_TRUE(Near(corners[1].xy(), {c.worldMin.x, c.worldMin.y + c.rect.height}));
        EXPECT_TRUE(Near(corners[3].xy(), {c.worldMin.x + c.rect.width, c.worldMin.y}));
        DestroyImmediate(&parent.GetObject());
    }
}

// Moving one corner changes the size and, unless the pivot lies on the opposite corner, the
// pivot's place too, so an offset setter must adjust both sizeDelta and anchoredPosition.
TEST_F(RectTransformTest, OffsetSettersMoveOneCornerAndKeepTheOther)
{
    struct Case
    {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot;
        Vec2 offsetMin, offsetMax;
        Vec2 sizeDelta, anchoredPosition, worldMin, worldMax;
    };
    // In the first case sizeDelta is (−30 − 10, −40 − 20) = (−40, −60), and anchoredPosition is
    // offsetMin + sizeDelta · pivot = (10 − 20, 20 − 30) = (−10, −10). In the second the pivot is
    // the upper-left corner, which sits on the anchor, so the position is (0, 0).
    const Case cases[] = {
        {"stretched, inset on all sides",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {10, 20},
         {-30, -40},
         {-40, -60},
         {-10, -10},
         {-190, -130},
         {170, 110}},
        {"top-left anchored",
         {0, 1},
         {0, 1},
         {0, 1},
         {0, -100},
         {200, 0},
         {200, 100},
         {0, 0},
         {-200, 50},
         {0, 150}},
        {"bottom inset of a full-screen layer (banner)",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 156},
         {0, 0},
         {0, -156},
         {0, 78},
         {-200, 6},
         {200, 150}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectTransform& parent = MakeParent();
        RectTransform& child = MakeChild(parent);
        child.SetAnchors(c.anchorMin, c.anchorMax);
        child.SetPivot(c.pivot);
        child.SetSizeDelta({});
        child.SetOffsetMin(c.offsetMin);
        child.SetOffsetMax(c.offsetMax);
        // This offset was set first, so the check fails if setting the upper-right corner also
        // moved the lower-left one.
        EXPECT_TRUE(Near(child.OffsetMin(), c.offsetMin));
        EXPECT_TRUE(Near(child.OffsetMax(), c.offsetMax));
        EXPECT_TRUE(Near(child.SizeDelta(), c.sizeDelta));
        EXPECT_TRUE(Near(child.AnchoredPosition(), c.anchoredPosition));
        const auto corners = child.GetWorldCorners();
        EXPECT_TRUE(Near(corners[0].xy(), c.worldMin));
        EXPECT_TRUE(Near(corners[2].xy(), c.worldMax));
        DestroyImmediate(&parent.GetObject());
    }
}

// Both anchors of the axis go to the named edge. From the left or bottom the position is inset +
// size · pivot; from the right or top it is −(inset + size · (1 − pivot)), negative because the
// child lies inside the parent.
TEST_F(RectTransformTest, PlacingAChildFromAParentEdge)
{
    struct Case
    {
        RectTransform::Edge edge;
        float inset, size;
        Vec2 pivot;
        float anchor;         // both anchors on the axis
        float position;       // anchored position on the axis
        float edgeCoordinate; // the near edge of the child, world
    };
    // Traced: left 10 + 80 · 0.5 = 50, right −(10 + 80 · 0.5) = −50, bottom 5 + 30 · 0.2 = 11. At
    // the top the pivot is the child's upper edge, so the size drops out and −20 is the plain
    // inset.
    const Case cases[] = {
        {RectTransform::Edge::Left, 10, 80, {0.5f, 0.5f}, 0.0f, 50.0f, -190.0f},
        {RectTransform::Edge::Right, 10, 80, {0.5f, 0.5f}, 1.0f, -50.0f, 190.0f},
        {RectTransform::Edge::Top, 20, 60, {0.5f, 1.0f}, 1.0f, -20.0f, 130.0f},
        {RectTransform::Edge::Bottom, 5, 30, {0.2f, 0.2f}, 0.0f, 11.0f, -145.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.edge));
        RectTransform& parent = MakeParent();
        RectTransform& child = MakeChild(parent);
        child.SetPivot(c.pivot);
        child.SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size);
        const bool vertical = c.edge == RectTransform::Edge::Top || c.edge == RectTransform::Edge::Bottom;
        const int axis = vertical ? 1 : 0;
        // Picks the component on the edge's axis; the other axis is not compared.
        auto on = [axis](Vec2 v) { return axis == 0 ? v.x : v.y; };
        EXPECT_FLOAT_EQ(on(child.AnchorMin()), c.anchor);
        EXPECT_FLOAT_EQ(on(child.AnchorMax()), c.anchor);
        EXPECT_FLOAT_EQ(on(child.AnchoredPosition()), c.position);
        EXPECT_FLOAT_EQ(on(child.Size()), c.size);
        const auto corners = child.GetWorldCorners();
        const bool fromEnd = c.edge == RectTransform::Edge::Right || c.edge == RectTransform::Edge::Top;
        // The upper-right corner lies on both the right and the top edge, the lower-left one on
        // both the left and the bottom, so one corner serves two edges.
        const Vec2 nearCorner = fromEnd ? corners[2].xy() : corners[0].xy();
        EXPECT_NEAR(on(nearCorner), c.edgeCoordinate, 1e-3f);
        DestroyImmediate(&parent.GetObject());
    }
}

TEST_F(RectTransformTest, SizeWithCurrentAnchorsKeepsStretchedAnchors)
{
    RectTransform& parent = MakeParent();
    RectTransform& child = MakeChild(parent);
    child.SetAnchors({0.25f, 0.0f}, {0.75f, 1.0f});
    child.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300.0f);
    child.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 100.0f);
    // The anchors span 0.5 · 400 = 200 across and 300 up, so the deltas are 300 − 200 = 100 and
    // 100 − 300 = −200. A negative delta means smaller than the anchor span.
    EXPECT_TRUE(Near(child.SizeDelta(), {100.0f, -200.0f}));
    EXPECT_TRUE(Near(child.Size(), {300.0f, 100.0f}));
    EXPECT_TRUE(Near(child.AnchorMin(), {0.25f, 0.0f}));
}

TEST_F(RectTransformTest, ResizingAParentMovesStretchedAndAnchoredDescendants)
{
    RectTransform& parent = MakeParent();
    RectTransform& child = MakeChild(parent, "Panel");
    child.SetAnchors({0, 0}, {1, 1});
    child.SetSizeDelta({-20, -20});
    RectTransform& badge = MakeChild(child, "Badge");
    badge.SetAnchors({1, 1}, {1, 1});
    // With the pivot on its upper-right corner, the badge's transform position and corner 2 are
    // the same point.
    badge.SetPivot({1, 1});
    badge.SetSizeDelta({30, 30});
    badge.SetAnchoredPosition({-5, -5});
    // The panel is 380 × 280, so its upper-right corner is (190, 140), and the badge sits 5 units
    // inside it.
    EXPECT_TRUE(Near(badge.GetWorldCorners()[2].xy(), {185, 135}));

    parent.SetSizeDelta({600, 500});
    // Only the root was changed, and both levels below must follow: the panel's corner is now
    // (290, 240).
    EXPECT_TRUE(Near(child.Size(), {580, 480}));
    EXPECT_TRUE(Near(badge.GetWorldCorners()[2].xy(), {285, 235}));
    // The plain transform agrees, for code that only knows transforms.
    EXPECT_TRUE(Near(badge.Position().xy(), {285, 235}));
}

TEST_F(RectTransformTest, PositionsSetThroughThePlainTransformBecomeTheAnchoredPosition)
{
    RectTransform& parent = MakeParent();
    RectTransform& centred = MakeChild(parent, "Centred");
    // Parent pivot and child anchors are both in the middle here, so local and anchored position
    // coincide.
    centred.SetLocalPosition({40, 50, 0});
    EXPECT_TRUE(Near(centred.AnchoredPosition(), {40, 50}));

    RectTransform& cornered = MakeChild(parent, "Cornered");
    cornered.SetAnchors({0, 0}, {0, 0});
    cornered.SetPivot({0, 0});
    cornered.SetPosition({-150, -100, 0});
    // The anchor is the parent's lower-left corner at (−200, −150), and (−150, −100) lies (50, 50)
    // from it.
    EXPECT_TRUE(Near(cornered.AnchoredPosition(), {50, 50}));
    // And the rectangle stays where it was put when the parent changes size.
    parent.SetSizeDelta({500, 300});
    // What is kept is the distance from the anchor. The wider parent's left edge moves from −200
    // to −250, so the corner's x goes from −150 to −200; the height is unchanged, and so is y.
    EXPECT_TRUE(Near(cornered.GetWorldCorners()[0].xy(), {-200, -100}));
}

TEST_F(RectTransformTest, ReparentingKeepsTheAnchoredPositionOrTheWorldPosition)
{
    RectTransform& first = MakeParent();
    SceneObject& secondObject = CreateUIObject("Second");
    RectTransform& second = *GetRectTransform(secondObject);
    second.SetSizeDelta({200, 100});
    // As a root of 200 × 100 centred at (1000, 0), its lower-left corner is at (900, −50).
    second.SetAnchoredPosition({1000, 0});
    RectTransform& child = MakeChild(first);
    child.SetAnchors({0, 0}, {0, 0});
    child.SetPivot({0, 0});
    child.SetSizeDelta({20, 20});
    child.SetAnchoredPosition({10, 10});

    // With false the anchored values are kept and the child moves with its new parent: (900, −50)
    // + (10, 10) = (910, −40).
    child.GetObject().SetParent(&secondObject, false);
    EXPECT_TRUE(Near(child.AnchoredPosition(), {10, 10}));
    EXPECT_TRUE(Near(child.GetWorldCorners()[0].xy(), {910, -40}));

    // With true the child stays put in the world and its anchored position is worked out anew: 910
    // + 200 = 1110 and −40 + 150 = 110 from the first parent's lower-left corner.
    child.GetObject().SetParent(&first.GetObject(), true);
    EXPECT_TRUE(Near(child.GetWorldCorners()[0].xy(), {910, -40}));
    EXPECT_TRUE(Near(child.AnchoredPosition(), {1110, 110}));
}

TEST_F(RectTransformTest, ClonesKeepTheirPlacementUnderANewParent)
{
    RectTransform& parent = MakeParent();
    RectTransform& child = MakeChild(parent);
    child.SetAnchors({1, 1}, {1, 1});
    child.SetPivot({1, 1});
    child.SetSizeDelta({50, 40});
    child.SetAnchoredPosition({-10, -10});

    SceneObject& other = CreateUIObject("Other");
    GetRectTransform(other)->SetSizeDelta({100, 100});
    SceneObject& copy = Instantiate(child.GetObject(), &other);
    RectTransform& rect = *GetRectTransform(copy);
    EXPECT_TRUE(Near(rect.AnchoredPosition(), {-10, -10}));
    // The anchored values carry over unchanged, but the new parent's upper-right corner is (50,
    // 50), so the copy's corner ends at (40, 40).
    EXPECT_TRUE(Near(rect.GetWorldCorners()[2].xy(), {40, 40}));
}

// Canvas --------------------------------------------------------------------------------------

TEST_F(RectTransformTest, CanvasScalesTheReferenceResolutionToTheScreen)
{
    struct Case
    {
        int width, height;
        // 0 follows the width, 1 the height, and values between blend the two ratios.
        float match;
        float scale;
        Vec2 size;
    };
    // The reference is 1080 × 1920, and the canvas size is the screen size divided by the scale.
    // At 540 × 1920 the ratios are 0.5 and 1, so half match gives √0.5 ≈ 0.707 and a canvas of
    // about 764 × 2715 units.
    const Case cases[] = {
        {1080, 1920, 0.0f, 1.0f, {1080, 1920}},
        {720, 1280, 0.0f, 720.0f / 1080.0f, {1080, 1920}},
        {1080, 2340, 0.0f, 1.0f, {1080, 2340}},
        {1080, 2340, 1.0f, 2340.0f / 1920.0f, {1080 * 1920.0f / 2340.0f, 1920}},
        {1080,
         2340,
         0.5f,
         std::sqrt(2340.0f / 1920.0f),
         {1080 / std::sqrt(2340.0f / 1920.0f), 2340 / std::sqrt(2340.0f / 1920.0f)}},
        {540, 1920, 0.5f, std::sqrt(0.5f), {540 / std::sqrt(0.5f), 1920 / std::sqrt(0.5f)}},
    };
    SceneObject& canvasObject = MakeCanvas();
    auto& canvas = *canvasObject.GetComponent<Canvas>();
    RectTransform& root = *GetRectTransform(canvasObject);
    RectTransform& child = MakeRect("Child", canvasObject, {108, 192});
    // Anchored at the lower-left corner, the child keeps its distance from the screen's origin
    // whatever size the canvas takes.
    child.SetAnchors({0, 0}, {0, 0});
    child.SetPivot({0, 0});
    child.SetAnchoredPosition({108, 192});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " match " +
                     std::to_string(c.match));
        Screen::SetSize(c.width, c.height);
        canvasObject.GetComponent<CanvasScaler>()->SetMatchWidthOrHeight(c.match);
        // Lets the scaler run with the new screen size and match value before anything is read.
        engine_->StepFrames(1);
        EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-4f);
        EXPECT_TRUE(Near(root.Size(), c.size, 0.05f));
        // World space is screen pixels: the canvas covers the screen exactly.
        const auto corners = root.GetWorldCorners();
        EXPECT_TRUE(Near(corners[0].xy(), {0, 0}, 0.05f));
        EXPECT_TRUE(
            Near(corners[2].xy(), {static_cast<float>(c.width), static_cast<float>(c.height)}, 0.05f));
        const auto childCorners = child.GetWorldCorners();
        // Canvas units times the scale are pixels: at 720 × 1280 the corner (108, 192) lands on
        // (72, 128).
        EXPECT_TRUE(Near(childCorners[0].xy(), Vec2{108, 192} * c.scale, 0.05f));
        EXPECT_TRUE(Near(childCorners[2].xy(), Vec2{216, 384} * c.scale, 0.05f));
    }
}

// The arguments are reference, screen and match. Blending logarithms amounts to width ratio^(1 −
// match) · height ratio^match, so 0.5 and 1 give 0.707 at half match, where a plain average would
// give 0.75.
TEST_F(RectTransformTest, ScaleFactorFormulaBlendsInLogSpace)
{
    EXPECT_NEAR(CanvasScaler::ComputeScaleFactor({1080, 1920}, {540, 1920}, 0.5f), std::sqrt(0.5f), 1e-6f);
    // Twice the reference width at the same height: match 0 takes the width ratio 2, match 1 in
    // the next check the height ratio 1.
    EXPECT_NEAR(CanvasScaler::ComputeScaleFactor({1080, 1920}, {2160, 1920}, 0.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(CanvasScaler::ComputeScaleFactor({1080, 1920}, {2160, 1920}, 1.0f), 1.0f, 1e-6f);
    // A ratio of 0 has no finite logarithm, so the result falls back to 1, which also keeps later
    // division by the scale possible.
    EXPECT_NEAR(CanvasScaler::ComputeScaleFactor({1080, 1920}, {0, 1920}, 0.5f), 1.0f, 1e-6f); // degenerate
}

TEST_F(RectTransformTest, ScreenPointsConvertIntoRotatedAndScaledRectangles)
{
    SceneObject& canvas = MakeCanvas();
    RectTransform& rect = MakeRect("Dial", canvas, {100, 40});
    rect.SetLocalEulerAngles({0, 0, 90});
    rect.SetLocalScale({2, 2, 1});
    Vec2 local;
    // The point is 20 pixels above the rectangle's centre at (540, 960). Undoing the quarter turn
    // makes that (20, 0), and undoing the scale of 2 gives (10, 0).
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {540, 980}, nullptr, local));
    EXPECT_TRUE(Near(local, {10, 0}));
    // The rectangle is 200 pixels tall on screen now (it stands on its side).
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, {540, 1055}, nullptr));
    // On its side the rectangle is 80 pixels wide, so 60 to the right of the centre is outside.
    // Without the rotation it would reach 100 to each side and contain this point.
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, {600, 960}, nullptr));
}

TEST_F(RectTransformTest, CameraCanvasLivesInTheCamerasWorldUnits)
{
    SceneObject& cameraObject = SceneObject::Create("UI Camera");
    cameraObject.GetTransform().SetPosition({0, 0, -10});
    Camera& camera = cameraObject.AddComponent<Camera>();
    camera.SetOrthographicSize(9.6f); // 0.01 world units per pixel on 1920 pixels

    SceneObject& canvasObject = MakeCanvas();
    Canvas& canvas = *canvasObject.GetComponent<Canvas>();
    canvas.SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
    canvas.SetWorldCamera(&camera);
    RectTransform& line = MakeRect("Line", canvasObject, {108, 192});
    // With anchors and pivot at the lower left, both corner 0 and the local origin lie 108 × 192
    // canvas units from the canvas corner.
    line.SetAnchors({0, 0}, {0, 0});
    line.SetPivot({0, 0});
    line.SetAnchoredPosition({108, 192});

    // No frame is stepped after the render mode and camera were set, so the corners must reflect
    // both at once.
    const auto canvasCorners = GetRectTransform(canvasObject)->GetWorldCorners();
    // Half of 1080 × 1920 pixels at 0.01 units each is (5.4, 9.6) around the camera's axis. From
    // the camera at z = −10, z = 90 puts the canvas plane 100 units ahead.
    EXPECT_TRUE(Near(canvasCorners[0], {-5.4f, -9.6f, 90.0f}));
    const auto corners = line.GetWorldCorners();
    EXPECT_TRUE(Near(corners[0], {-5.4f + 1.08f, -9.6f + 1.92f, 90.0f}));
    // Projecting the corner back through the camera must return the pixel position it was placed
    // at.
    EXPECT_TRUE(Near(RectTransformUtility::WorldToScreenPoint(&camera, corners[0]), {108, 192}, 0.01f));

    // The camera passed by a caller, or none: the canvas's camera decides.
    Vec2 local;
    // The local point is in canvas units, not world units: (162 − 108, 288 − 192) = (54, 96).
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(line, {162, 288}, &camera, local));
    EXPECT_TRUE(Near(local, {54, 96}, 0.01f));
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(line, {162, 288}, nullptr, local));
    EXPECT_TRUE(Near(local, {54, 96}, 0.01f));
}
