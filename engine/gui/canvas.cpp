/*
 * Finds the canvas that governs an object by walking up its parents, and fits root canvases to the
 * screen or to their camera's pixel rectangle. Scale, event camera and point conversions are taken
 * from the root canvas, so nested canvases follow it whatever their own settings. The setters for
 * mode, camera, plane distance and scale place the root again at once.
 */
#include "engine/gui/canvas.h"

#include "engine/core/scene_object.h"
#include "engine/gui/canvas_scaler.h"
#include "engine/gui/graphic_raycaster.h"
#include "engine/gui/rect_transform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"

#include <cmath>

namespace engine
{
namespace
{
bool Near(Vec3 a, Vec3 b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

const Canvas* ParentCanvas(const Canvas& canvas)
{
    // The search starts at the parent object, otherwise the canvas would find itself.
    const SceneObject* parent = canvas.GetObject().Parent();
    return parent ? FindCanvas(*parent) : nullptr;
}
} // namespace

Canvas* FindCanvas(const SceneObject& object)
{
    // A disabled canvas is passed over and the search goes on upwards, so disabling a root makes
    // the canvases nested directly in it roots themselves.
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (Canvas* c : o->GetComponents<Canvas>())
            if (c->IsEnabled())
                return c;
    return nullptr;
}

SceneObject& CreateCanvas(std::string name, SceneObject* parent)
{
    SceneObject& object = CreateUIObject(std::move(name), parent);
    // The scaler comes before the canvas because the canvas reads it in Awake, through
    // UpdateRootTransform and ScaleFactor.
    object.AddComponent<CanvasScaler>();
    object.AddComponent<Canvas>();
    object.AddComponent<GraphicRaycaster>();
    return object;
}

RectTransform& Canvas::GetRectTransform() const
{
    return RequireRectTransform(*this);
}

void Canvas::SetRenderMode(RenderMode mode)
{
    m_renderMode = mode;
    UpdateRootTransform();
}

Camera* Canvas::WorldCamera() const
{
    return m_worldCamera.Get();
}

void Canvas::SetWorldCamera(Camera* camera)
{
    m_worldCamera = camera;
    UpdateRootTransform();
}

void Canvas::SetPlaneDistance(float distance)
{
    m_planeDistance = distance;
    UpdateRootTransform();
}

bool Canvas::IsRootCanvas() const
{
    return ParentCanvas(*this) == nullptr;
}

const Canvas& Canvas::RootCanvas() const
{
    const Canvas* c = this;
    while (const Canvas* parent = ParentCanvas(*c))
        c = parent;
    return *c;
}

const Canvas& Canvas::SortingCanvas() const
{
    const Canvas* c = this;
    // Stops at the first overriding canvas, or at the root. A plain canvas inside an overriding
    // one of order 5 therefore sorts by 5, whatever its own order is.
    while (!c->m_overrideSorting)
    {
        const Canvas* parent = ParentCanvas(*c);
        if (!parent)
            break;
        c = parent;
    }
    return *c;
}

int Canvas::SortingOrder() const
{
    return SortingCanvas().m_sortingOrder;
}

float Canvas::ScaleFactor() const
{
    const Canvas& root = RootCanvas();
    if (const CanvasScaler* scaler = root.GetComponent<CanvasScaler>(); scaler && scaler->IsEnabled())
    {
        // The same pixel area as in UpdateRootTransform, so that the scale and the size computed
        // from it agree.
        const Camera* camera = root.UsesCamera() ? root.WorldCamera() : nullptr;
        const Rect pixels = camera ? camera->PixelRect()
                                   : Rect{0.0f, 0.0f, static_cast<float>(Screen::Width()),
                                          static_cast<float>(Screen::Height())};
        return scaler->ScaleFactorFor(pixels.Size());
    }
    return root.m_scaleFactor;
}

void Canvas::SetScaleFactor(float factor)
{
    // The scale is a divisor in UpdateRootTransform, so it must stay above zero: 0, negative
    // values and NaN all become 0.0001.
    m_scaleFactor = factor > 1e-4f ? factor : 1e-4f;
    UpdateRootTransform();
}

bool Canvas::UsesCamera() const
{
    return m_renderMode == RenderMode::ScreenSpaceCamera && m_worldCamera.Get() != nullptr;
}

Camera* Canvas::EventCamera() const
{
    const Canvas& root = RootCanvas();
    return root.UsesCamera() ? root.WorldCamera() : nullptr;
}

Vec2 Canvas::WorldToScreenPoint(Vec3 world) const
{
    if (const Camera* camera = EventCamera())
        return camera->WorldToScreenPoint(world).xy();
    return world.xy();
}

void Canvas::ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const
{
    // UpdateRootTransform keeps a root canvas unrotated, so +z is the normal of its plane; only
    // the origin depends on the camera.
    direction = {0.0f, 0.0f, 1.0f};
    if (const Camera* camera = EventCamera())
        origin = camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f});
    else
        origin = {screen.x, screen.y, 0.0f};
}

void Canvas::Awake()
{
    UpdateRootTransform();
}

void Canvas::OnEnable()
{
    // While disabled, UpdateRootTransform returns early, so changes made in that time are caught
    // up here.
    UpdateRootTransform();
}

void Canvas::UpdateRootTransform()
{
    RectTransform* rect = engine::GetRectTransform(GetObject());
    // The transform of a nested canvas is left to its own layout; only an enabled root is driven.
    if (!rect || !IsEnabled() || !IsRootCanvas())
        return;
    const float scale = ScaleFactor();
    const Camera* camera = UsesCamera() ? WorldCamera() : nullptr;
    const Rect pixels =
        camera ? camera->PixelRect()
               : Rect{0.0f, 0.0f, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    const Vec2 centre = pixels.Center();
    Vec3 position{centre.x, centre.y, 0.0f};
    float worldScale = scale;
    if (camera)
    {
        position = camera->ScreenToWorldPoint({centre.x, centre.y, m_planeDistance});
        // Converts pixels per reference unit to world units per reference unit: scale 2 at 0.01
        // world units per pixel gives 0.02.
        worldScale = scale * camera->UnitsPerPixel();
    }

    // With both anchors at one point the size delta is the full size, and with a centred pivot the
    // position is the centre. 1080 × 1920 pixels at scale 2 give 540 × 960 units.
    rect->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta(pixels.Size() / scale);
    if (!Near(rect->Position(), position))
        rect->SetPosition(position);
    if (!(rect->Rotation() == Quat::Identity()))
        rect->SetRotation(Quat::Identity());
    // The parent's scale is divided out so that the canvas ends up at worldScale: 2 under a parent
    // scaled by 4 needs a local 0.5. A zero parent scale leaves the value undivided.
    const Vec3 parentScale = rect->ParentTransform() ? rect->ParentTransform()->LossyScale() : Vec3::One();
    auto div = [](float a, float b) { return b == 0.0f ? a : a / b; };
    const Vec3 local{div(worldScale, parentScale.x), div(worldScale, parentScale.y),
                     div(1.0f, parentScale.z)};
    if (!Near(rect->LocalScale(), local))
        rect->SetLocalScale(local);
    rect->Refresh();
}

} // namespace engine
