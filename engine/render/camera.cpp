/*
 * Converts points between world units, target pixels and viewport fractions for an upright
 * orthographic view, and finds the enabled cameras. The conversions start from PixelRect, which
 * scales the fractional viewport by the current Screen size, and nothing is cached, so a resize or
 * a moved transform shows in the next call. OnEnable and OnDisable add the camera to and remove it
 * from the registry list that Main and AllCameras walk.
 */
#include "engine/render/camera.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen.h"

#include <algorithm>

namespace engine
{

Rect Camera::PixelRect() const
{
    const float w = static_cast<float>(Screen::Width());
    const float h = static_cast<float>(Screen::Height());
    return {m_viewport.x * w, m_viewport.y * h, m_viewport.width * w, m_viewport.height * h};
}

float Camera::Aspect() const
{
    const Rect px = PixelRect();
    return px.height > 0.0f ? px.width / px.height : 1.0f;
}

// The full view height is twice the orthographic size: size 5 in a 720 pixel high viewport gives
// 10 / 720, about 0.0139 units per pixel. A viewport without height yields 1, so
// WorldToScreenPoint can still divide by the result.
float Camera::UnitsPerPixel() const
{
    const Rect px = PixelRect();
    return px.height > 0.0f ? 2.0f * m_orthographicSize / px.height : 1.0f;
}

Rect Camera::WorldView() const
{
    const Vec3 p = GetTransform().Position();
    const float halfH = m_orthographicSize;
    const float halfW = halfH * Aspect();
    return {p.x - halfW, p.y - halfH, 2.0f * halfW, 2.0f * halfH};
}

// The camera's position lands on the viewport's centre. With size 5 and a full 1280x720 target, a
// point one unit to the right of the camera is 72 pixels from the centre, at x = 712.
// ScreenToWorldPoint inverts this, so the two must change together.
Vec3 Camera::WorldToScreenPoint(Vec3 world) const
{
    const Rect px = PixelRect();
    const Vec3 p = GetTransform().Position();
    const float upp = UnitsPerPixel();
    return {px.x + px.width * 0.5f + (world.x - p.x) / upp, px.y + px.height * 0.5f + (world.y - p.y) / upp,
            world.z - p.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const
{
    const Rect px = PixelRect();
    const Vec3 p = GetTransform().Position();
    const float upp = UnitsPerPixel();
    return {p.x + (screen.x - px.x - px.width * 0.5f) * upp, p.y + (screen.y - px.y - px.height * 0.5f) * upp,
            p.z + screen.z};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const
{
    const Rect px = PixelRect();
    const Vec3 s = WorldToScreenPoint(world);
    return {px.width > 0 ? (s.x - px.x) / px.width : 0.0f, px.height > 0 ? (s.y - px.y) / px.height : 0.0f,
            s.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const
{
    const Rect px = PixelRect();
    return ScreenToWorldPoint({px.x + viewport.x * px.width, px.y + viewport.y * px.height, viewport.z});
}

Vec2 Camera::ScreenToViewportPoint(Vec2 screen) const
{
    const Rect px = PixelRect();
    return {px.width > 0 ? (screen.x - px.x) / px.width : 0.0f,
            px.height > 0 ? (screen.y - px.y) / px.height : 0.0f};
}

Camera* Camera::Main()
{
    auto* registry = RenderRegistry::Find();
    if (!registry)
        return nullptr;
    for (std::size_t i = 0; i < registry->cameras.Size(); ++i)
        if (Camera* camera = registry->cameras.At(i))
            if (camera->IsActiveAndEnabled() && camera->GetObject().CompareTag(MAIN_CAMERA_TAG))
                return camera;
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras()
{
    std::vector<Camera*> out;
    auto* registry = RenderRegistry::Find();
    if (!registry)
        return out;
    for (std::size_t i = 0; i < registry->cameras.Size(); ++i)
        if (Camera* camera = registry->cameras.At(i))
            if (camera->IsActiveAndEnabled())
                out.push_back(camera);
    // The stable sort keeps cameras of equal depth in registry order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    return out;
}

void Camera::OnEnable()
{
    if (auto* registry = RenderRegistry::Get())
        registry->cameras.Add(*this);
}

void Camera::OnDisable()
{
    if (auto* registry = RenderRegistry::Find())
        registry->cameras.Remove(*this);
}

} // namespace engine
