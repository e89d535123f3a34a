/*
 * Checks an orthographic camera's conversions between world, viewport and pixel coordinates, then
 * how cameras are chosen, ordered and masked. The conversions depend on the global Screen size, so
 * a test sets it before asking for pixels and the fixture resets it afterwards. Screen points have
 * their origin at the bottom left, and their z is the distance in front of the camera.
 */
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"

#include <gtest/gtest.h>

namespace
{
using namespace engine;

class CameraTest : public ::testing::Test
{
protected:
    // The size is global and would otherwise carry over into whichever test runs next.
    void TearDown() override { Screen::Reset(); }

    Camera& MakeCamera(Vec3 position, float size, const std::string& tag = Camera::MAIN_CAMERA_TAG)
    {
        SceneObject& object = SceneObject::Create("Camera");
        object.SetTag(tag);
        object.GetTransform().SetPosition(position);
        Camera& camera = object.AddComponent<Camera>();
        camera.SetOrthographicSize(size);
        return camera;
    }

    Engine engine_;
};

// Allows a thousandth of a pixel or unit, because a conversion divides and multiplies floats on
// its way.
void ExpectNear(Vec3 actual, Vec3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

TEST_F(CameraTest, ProjectsWorldPointsToBottomLeftPixels)
{
    struct Case
    {
        int screenW, screenH;
        Vec3 cameraAt;
        float size;
        Vec3 world;
        Vec3 screen;
    };
    // Pixels per unit = screen height / (2 × size), and the camera's position lands on the middle
    // of the screen. For {1, -2, 3}: x = 540 + 100, y = 960 - 200, z = 3 + 10, giving {640, 760,
    // 13}.
    const Case cases[] = {
        // The reference screen: 1920 pixels for 2 × 9.6 units, 100 pixels per unit.
        {1080, 1920, {0, 0, -10}, 9.6f, {0, 0, 0}, {540, 960, 10}},
        {1080, 1920, {0, 0, -10}, 9.6f, {5.4f, 9.6f, 0}, {1080, 1920, 10}},
        {1080, 1920, {0, 0, -10}, 9.6f, {-5.4f, -9.6f, 0}, {0, 0, 10}},
        {1080, 1920, {0, 0, -10}, 9.6f, {1, -2, 3}, {640, 760, 13}},
        // A moved camera; the point is seen relative to it.
        {1080, 1920, {2, 1, -5}, 9.6f, {2, 1, 0}, {540, 960, 5}},
        // Half the render size: the same world fills the same fraction of the picture.
        {540, 960, {0, 0, -10}, 9.6f, {5.4f, 0, 0}, {540, 480, 10}},
        // A wider view (size 5 over 100 pixels: 10 pixels per unit).
        {200, 100, {0, 0, -10}, 5.0f, {-10, 5, 0}, {0, 100, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.screenW << "x" << c.screenH << " world " << c.world.x << "," << c.world.y);
        Screen::SetSize(c.screenW, c.screenH);
        SceneObject& object = SceneObject::Create("Camera");
        object.GetTransform().SetPosition(c.cameraAt);
        Camera& camera = object.AddComponent<Camera>();
        camera.SetOrthographicSize(c.size);
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen);
        // And back: the conversions are inverses of each other.
        ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world);
        // Removed at once, as no frame is stepped in this loop and a deferred removal would leave
        // old cameras about.
        DestroyImmediate(&object);
    }
}

TEST_F(CameraTest, ViewportRectMapsIntoItsPartOfTheTarget)
{
    Screen::SetSize(1000, 1000);
    Camera& camera = MakeCamera({0, 0, -10}, 5.0f);
    // The size covers the rect, not the whole screen: 10 units over 500 pixels is 0.02 units per
    // pixel, and the world origin lands on the rect's centre, (750, 250). The rect is square, so
    // the view is 10 units wide as well.
    camera.SetViewportRect({0.5f, 0.0f, 0.5f, 0.5f}); // the lower-right quarter
    EXPECT_EQ(camera.PixelRect(), (Rect{500, 0, 500, 500}));
    ExpectNear(camera.WorldToScreenPoint({0, 0, 0}), {750, 250, 10});
    ExpectNear(camera.WorldToViewportPoint({5, 5, 0}), {1, 1, 10});
    ExpectNear(camera.ViewportToWorldPoint({0, 0, 10}), {-5, -5, 0});
    EXPECT_FLOAT_EQ(camera.UnitsPerPixel(), 0.02f);
    const Rect view = camera.WorldView();
    EXPECT_FLOAT_EQ(view.width, 10.0f);
    EXPECT_FLOAT_EQ(view.height, 10.0f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraAndAllAreByDepth)
{
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& ui = MakeCamera({0, 0, -10}, 5.0f, "Untagged");
    ui.SetDepth(5.0f);
    Camera& first = MakeCamera({0, 0, -10}, 5.0f);
    Camera& second = MakeCamera({0, 0, -10}, 5.0f);
    // A lower depth draws earlier but does not make this the main camera: Main still returns the
    // first one.
    second.SetDepth(-1.0f);
    EXPECT_EQ(Camera::Main(), &first);

    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &second);
    second.GetObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    second.GetObject().SetActive(true);

    // "first" is still disabled and so is left out; the others come by rising depth, -1 then 5,
    // whatever their tags.
    const auto all = Camera::AllCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &second);
    EXPECT_EQ(all[1], &ui);

    Destroy(&second.GetObject());
    EXPECT_EQ(Camera::Main(), nullptr) << "a destroyed camera is gone at once";
}

TEST_F(CameraTest, CullingMaskSelectsLayers)
{
    Camera& camera = MakeCamera({0, 0, -10}, 5.0f);
    EXPECT_FALSE(camera.Culls(0));
    EXPECT_FALSE(camera.Culls(31));
    camera.SetCullingMask(1u << 5);
    EXPECT_TRUE(camera.Culls(0));
    EXPECT_FALSE(camera.Culls(5));
    // Layers run from 0 to 31. Numbers outside count as culled and need a range check, since
    // shifting a 32-bit value by them is undefined.
    EXPECT_TRUE(camera.Culls(-1));
    EXPECT_TRUE(camera.Culls(32));
}

} // namespace
