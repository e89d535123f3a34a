/** @file
 * `CanvasSystem`: the engine service that runs the UI toolkit's frame work.
 *
 * - Late phase: places every root canvas over the render target, then rebuilds the dirty
 *   layouts.
 * - Render phase (an overlay of the display, drawn after the cameras): draws the canvases,
 *   camera canvases first, then by sorting order and hierarchy order; inside a canvas in
 *   hierarchy order, with canvas-group alpha and mask clipping.
 * - For the event system: which graphic is on top at a screen point.
 *
 * `EventSystem::Install` installs it too; install it alone for UI without pointer input.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "engine/core/math_types.h"

#include <optional>
#include <vector>

namespace engine
{

class Camera;
class Canvas;
class Graphic;
class RenderContext;
class SceneObject;

/// One graphic hit by a screen point.
struct RaycastResult
{
    Handle<SceneObject> object; ///< the graphic's object
    Handle<Graphic> graphic;
    /// The hit point on the graphic's plane, world space (screen pixels on overlay canvases).
    Vec3 worldPosition;
    Vec2 screenPosition;
    /// The sorting order of the canvas it was drawn in.
    int sortingOrder = 0;
    /// Place in the drawing order (higher = drawn later = on top).
    int depth = 0;

    bool IsValid() const { return object.IsAlive(); }
};

class CanvasSystem : public EngineService
{
public:
    /// A graphic as the canvases draw it this frame.
    struct Entry
    {
        Graphic* graphic = nullptr;
        const Canvas* canvas = nullptr; ///< the canvas it sorts in
        const Camera* camera = nullptr; ///< the camera of its root canvas, or none (overlay)
        float groupAlpha = 1.0f;
        float scaleFactor = 1.0f;
        std::optional<Rect> clip; ///< screen pixels
        bool visible = true;      ///< false for a mask graphic that is not shown
        bool raycastable = false; ///< under a raycaster, and no canvas group lets pointers through
    };

    /// Installs the service (once per engine) with its Late-phase system and display overlay.
    static CanvasSystem& Install(Engine& engine);
    /// The running engine's canvas system, or nullptr.
    static CanvasSystem* Instance();

    explicit CanvasSystem(Engine& engine);
    ~CanvasSystem() override;

    /// Places root canvases and rebuilds dirty layouts (the Late-phase system).
    void LateStep();
    /// Draws every canvas (the display's overlay).
    void Draw(RenderContext& context);
    /// Every graphic of every active canvas, in drawing order.
    std::vector<Entry> CollectGraphics() const;
    /// The graphics hit at a screen point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vec2 screenPoint) const;

    /// The overlay order of the canvases among the display's overlays.
    static constexpr int OVERLAY_ORDER = 0;

private:
    void EnsureOverlay();

    Engine& _engine;
    int _lateSystem = 0;
    int _overlayId = 0;
    const void* _overlayDisplay = nullptr; ///< identity of the display the overlay is on (never dereferenced)
};

} // namespace engine
