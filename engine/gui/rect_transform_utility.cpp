/*
 * Converts between screen points, world points and a rectangle's local space. The hit test builds
 * on the local conversion, which builds on the world one, where a line through the screen point is
 * cut with the rectangle's plane. A null camera means that world x and y already are screen
 * pixels.
 */
#include "engine/gui/rect_transform_utility.h"

#include "engine/core/scene_object.h"
#include "engine/gui/canvas.h"
#include "engine/gui/rect_transform.h"
#include "engine/render/camera.h"

#include <cmath>

namespace engine
{

// The canvas decides whenever there is one, even if its camera is null; the caller's camera counts
// only for a rectangle outside any canvas.
const Camera* RectTransformUtility::CameraFor(const RectTransform& rect, const Camera* camera)
{
    if (const Canvas* canvas = FindCanvas(rect.GetObject()))
        return canvas->EventCamera();
    return camera;
}

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vec3 worldPoint)
{
    return camera ? camera->WorldToScreenPoint(worldPoint).xy() : worldPoint.xy();
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              const Camera* camera, Vec3& worldPoint)
{
    // Position and Rotation are read below, so the ancestors have to be current first.
    rect.SyncChain();
    camera = CameraFor(rect, camera);
    // The line through the screen point: along +z, the cameras' (and the overlay's) view axis.
    const Vec3 origin = camera ? camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0.0f})
                               : Vec3{screenPoint.x, screenPoint.y, 0.0f};
    const Vec3 direction{0.0f, 0.0f, 1.0f};
    const Vec3 planePoint = rect.Position();
    const Vec3 normal = rect.Rotation().Rotate({0.0f, 0.0f, 1.0f});
    const float facing = normal.x * direction.x + normal.y * direction.y + normal.z * direction.z;
    // A rectangle seen edge-on, such as one turned 90 degrees about y, has no single crossing
    // point. `worldPoint` is left untouched then.
    if (std::fabs(facing) < 1e-6f)
        return false;
    const Vec3 toPlane = planePoint - origin;
    // Distance along the line to the plane. For an unrotated rectangle at z = 5 and an origin at z
    // = 0 this is 5 / 1 = 5; it may be negative, so a plane behind the origin counts too.
    const float t = (normal.x * toPlane.x + normal.y * toPlane.y + normal.z * toPlane.z) / facing;
    worldPoint = origin + direction * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              const Camera* camera, Vec2& localPoint)
{
    Vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world))
        return false;
    localPoint = rect.InverseTransformPoint(world).xy();
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                                        const Camera* camera)
{
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local))
        return false;
    const Rect r = rect.GetRect();
    // All four edges count as inside, so a point on the border shared by two rectangles hits both.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

// Three mapped points fix the affine map: the origin gives the translation, the unit steps give
// the axes. Without a camera, an object at (100, 50) with scale 2 yields {2, 0, 0, 2, 100, 50}.
// Nothing is synced here, so the transform must already be current.
Affine2 RectTransformUtility::LocalToScreen(const Transform& transform, const Camera* camera)
{
    const Vec2 o = WorldToScreenPoint(camera, transform.TransformPoint({0.0f, 0.0f, 0.0f}));
    const Vec2 x = WorldToScreenPoint(camera, transform.TransformPoint({1.0f, 0.0f, 0.0f}));
    const Vec2 y = WorldToScreenPoint(camera, transform.TransformPoint({0.0f, 1.0f, 0.0f}));
    return {x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y};
}

} // namespace engine
