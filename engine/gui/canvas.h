/** @file
 * `Canvas`: the root of a UI tree (or a nested canvas inside one).
 *
 * A root canvas drives its own rect transform: it covers the whole render target, in
 * reference units. Its scale factor (from a `CanvasScaler` on the same object, else the
 * canvas's own factor) maps those units to pixels:
 *
 * - `ScreenSpaceOverlay`: world space is screen pixels (bottom-left origin, y up), so world
 *   corners of UI objects are screen pixels; drawn after every camera.
 * - `ScreenSpaceCamera`: the canvas stands `PlaneDistance` units in front of its camera,
 *   filling the camera's view, so world corners are in the camera's world units; drawn after
 *   the cameras too, below the overlay canvases. Without a camera it acts as an overlay.
 *
 * Drawing order: root canvases and nested canvases that override sorting are drawn by
 * sorting order (lower first), ties in hierarchy order; everything else draws inside its
 * canvas in hierarchy order, parents before children.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math_types.h"

#include <string>

namespace engine
{

class Camera;
class RectTransform;

class Canvas : public Component
{
public:
    enum class RenderMode
    {
        ScreenSpaceOverlay,
        ScreenSpaceCamera,
    };

    Canvas() { m_frameCalls = false; }
    Canvas(const Canvas&) = default;

    RenderMode GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode);
    /// The camera of a `ScreenSpaceCamera` canvas.
    Camera* WorldCamera() const;
    void SetWorldCamera(Camera* camera);
    /// World units in front of the camera (camera mode).
    float PlaneDistance() const { return m_planeDistance; }
    void SetPlaneDistance(float distance);

    /// A nested canvas sorts by its own order instead of drawing inside its parent canvas.
    bool OverrideSorting() const { return m_overrideSorting; }
    void SetOverrideSorting(bool value) { m_overrideSorting = value; }
    /// The order this canvas sorts by: its own for a root or an overriding canvas, else the
    /// one of the canvas it draws in.
    int SortingOrder() const;
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    /// No enabled canvas above it.
    bool IsRootCanvas() const;
    /// The root canvas it belongs to (itself for a root).
    const Canvas& RootCanvas() const;
    /// Pixels per reference unit of the root canvas.
    float ScaleFactor() const;
    /// The factor a root canvas uses without a `CanvasScaler`.
    void SetScaleFactor(float factor);
    /// The canvas this one draws in: itself for a root or an overriding canvas.
    const Canvas& SortingCanvas() const;

    /// Screen pixels of a world point on this canvas.
    Vec2 WorldToScreenPoint(Vec3 world) const;
    /// The line through a screen point, in world space: origin and (unit) direction.
    void ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const;
    /// The camera used for conversions: the world camera in camera mode, else nullptr.
    Camera* EventCamera() const;

    /// Places a root canvas over the render target (`Screen`); the canvas system calls this
    /// every frame, and the canvas when it is enabled.
    void UpdateRootTransform();

    RectTransform& GetRectTransform() const;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    bool UsesCamera() const;

    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<Camera> m_worldCamera;
    float m_planeDistance = 100.0f;
    bool m_overrideSorting = false;
    int m_sortingOrder = 0;
    float m_scaleFactor = 1.0f;
};

class SceneObject;

/// The nearest enabled canvas at or above `object`, or nullptr.
Canvas* FindCanvas(const SceneObject& object);

/// A new UI object with a canvas (overlay), a canvas scaler (reference resolution 1080 × 1920,
/// matching the width) and a graphic raycaster, under `parent` or at the root of the scene.
SceneObject& CreateCanvas(std::string name, SceneObject* parent = nullptr);

} // namespace engine
