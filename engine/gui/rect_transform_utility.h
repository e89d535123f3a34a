/** @file
 * `RectTransformUtility`: conversions between screen pixels and UI rectangles.
 *
 * The camera argument names the camera of the rectangle's canvas, as callers hold it (a
 * scene's UI camera). The canvas decides: for an overlay canvas the camera is not used
 * (world space is screen pixels), for a camera canvas its own camera is used. A camera only
 * matters for rectangles outside every canvas.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/render/render_types.h"

namespace engine
{

class Camera;
class RectTransform;
class Transform;

class RectTransformUtility
{
public:
    /// The point of `rect`'s plane under the screen point, in `rect`'s local space; false when
    /// the plane is edge-on to the view.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                   const Camera* camera, Vec2& localPoint);
    /// The same point in world space.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                   const Camera* camera, Vec3& worldPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                             const Camera* camera);
    /// Screen pixels of a world point (through the camera when there is one).
    static Vec2 WorldToScreenPoint(const Camera* camera, Vec3 worldPoint);
    /// `transform`'s local plane (z = 0) to screen pixels.
    static Affine2 LocalToScreen(const Transform& transform, const Camera* camera);
    /// The camera that maps `rect`'s world space to the screen, or nullptr for screen pixels.
    static const Camera* CameraFor(const RectTransform& rect, const Camera* camera);
};

} // namespace engine
