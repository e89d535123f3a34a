/*
 * Brings up an engine with a canvas system for a test and shortens the building of UI objects. The
 * builders stack: MakeImage calls MakeRect for the object and its placement, then adds the image
 * to it. A parent has to exist first, so a test starts from MakeCanvas. The Near overloads compare
 * component by component and turn a mismatch into a message with both values.
 */
#include "tests/engine/gui/gui_fixture.h"

#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_system.h"
#include "engine/gui/image.h"
#include "engine/gui/rect_transform.h"
#include "engine/render/screen.h"

#include <cmath>

namespace gui_test
{
using namespace engine;

void GuiFixture::SetUp()
{
    // The size is set before the canvas system is installed, so canvases find the reference
    // resolution from the start.
    Screen::SetSize(1080, 1920);
    engine_ = std::make_unique<Engine>();
    canvases_ = &CanvasSystem::Install(*engine_);
}

void GuiFixture::TearDown()
{
    // Fixtures that replace SetUp still inherit this, so engine_ must own whatever engine they
    // created.
    engine_.reset();
    Screen::Reset();
}

SceneObject& GuiFixture::MakeCanvas(const std::string& name, int sortingOrder)
{
    SceneObject& object = CreateCanvas(name);
    object.GetComponent<Canvas>()->SetSortingOrder(sortingOrder);
    return object;
}

RectTransform& GuiFixture::MakeRect(const std::string& name, SceneObject& parent, Vec2 size, Vec2 position)
{
    SceneObject& object = CreateUIObject(name, &parent);
    RectTransform& rect = *GetRectTransform(object);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return rect;
}

Image& GuiFixture::MakeImage(const std::string& name, SceneObject& parent, Vec2 size, Vec2 position,
                             Color color)
{
    RectTransform& rect = MakeRect(name, parent, size, position);
    Image& image = rect.GetObject().AddComponent<Image>();
    image.SetColor(color);
    return image;
}

::testing::AssertionResult Near(Vec2 a, Vec2 e, float tol)
{
    // A tolerance of 0 asks for exact equality. A NaN in either value fails, because comparisons
    // with NaN are false.
    if (std::fabs(a.x - e.x) <= tol && std::fabs(a.y - e.y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << "), expected (" << e.x << ", " << e.y << ")";
}

::testing::AssertionResult Near(Vec3 a, Vec3 e, float tol)
{
    if (std::fabs(a.x - e.x) <= tol && std::fabs(a.y - e.y) <= tol && std::fabs(a.z - e.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << "), expected (" << e.x
                                         << ", " << e.y << ", " << e.z << ")";
}

::testing::AssertionResult Near(Rect a, Rect e, float tol)
{
    if (std::fabs(a.x - e.x) <= tol && std::fabs(a.y - e.y) <= tol && std::fabs(a.width - e.width) <= tol &&
        std::fabs(a.height - e.height) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rect (" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << "), expected (" << e.x
           << ", " << e.y << ", " << e.width << ", " << e.height << ")";
}

} // namespace gui_test
