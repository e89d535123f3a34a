/** @file
 * `Camera`: an orthographic view of the world onto the render target.
 *
 * The camera looks along +z from its position; its orthographic size is half the height of
 * the view in world units, and the view's width follows the target's aspect. Rotation and
 * scale of the camera's transform are ignored (a 2D game's cameras stay upright).
 *
 * Screen points are pixels of the render target with the origin at the bottom-left; their z
 * is the distance in front of the camera in world units. A viewport rectangle (fractions of the
 * target, default the whole target) lets a camera draw into part of it.
 *
 * Cameras draw in order of `Depth` (lowest first); a camera with `ClearFlags::SolidColor`
 * first fills its viewport with its background colour. Only renderers whose object's layer is
 * in the camera's culling mask are drawn.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

#include <cstdint>
#include <vector>

namespace engine
{

class Camera : public Component
{
public:
    enum class ClearFlags
    {
        SolidColor, ///< fill the viewport with the background colour first
        Nothing,    ///< draw over what earlier cameras drew (UI cameras)
    };

    /// The tag that makes a camera the main one.
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";
    static constexpr std::uint32_t EVERYTHING = 0xFFFFFFFFu;

    Camera() { m_frameCalls = false; }
    Camera(const Camera&) = default;

    /// Half the view height, world units.
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size) { m_orthographicSize = size > 1e-4f ? size : 1e-4f; }
    Color BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(Color color) { m_backgroundColor = color; }
    ClearFlags GetClearFlags() const { return m_clearFlags; }
    void SetClearFlags(ClearFlags flags) { m_clearFlags = flags; }
    float Depth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    /// Bit i set: objects on physics layer i are drawn.
    std::uint32_t CullingMask() const { return m_cullingMask; }
    void SetCullingMask(std::uint32_t mask) { m_cullingMask = mask; }
    bool Culls(int layer) const { return layer < 0 || layer > 31 || !(m_cullingMask & (1u << layer)); }
    /// Fractions of the render target (x, y from the bottom-left; default (0, 0, 1, 1)).
    Rect ViewportRect() const { return m_viewport; }
    void SetViewportRect(Rect viewport) { m_viewport = viewport; }

    /// The viewport in pixels of the render target (the display's, or the `Screen` size).
    Rect PixelRect() const;
    /// Width / height of the viewport.
    float Aspect() const;
    /// World units per screen pixel.
    float UnitsPerPixel() const;
    /// The world rectangle the camera sees (at any depth).
    Rect WorldView() const;

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    /// Fractions of the viewport (0..1 across it), z as for screen points.
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec2 ScreenToViewportPoint(Vec2 screen) const;

    /// The first enabled camera on an active object tagged "MainCamera", or nullptr.
    static Camera* Main();
    /// Every enabled camera on an active object, by depth (stable for equal depths).
    static std::vector<Camera*> AllCameras();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float m_orthographicSize = 5.0f;
    Color m_backgroundColor = Color::FromBytes(49, 77, 121);
    ClearFlags m_clearFlags = ClearFlags::SolidColor;
    float m_depth = 0.0f;
    std::uint32_t m_cullingMask = EVERYTHING;
    Rect m_viewport{0.0f, 0.0f, 1.0f, 1.0f};
};

} // namespace engine
