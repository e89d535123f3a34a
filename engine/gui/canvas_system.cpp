/*
 * Places the root canvases and rebuilds dirty layouts once a frame, then draws the graphics from a
 * display overlay callback. Drawing and hit testing both start from CollectGraphics, which walks
 * the object trees afresh on each call and sorts the result, so they agree on which graphic is on
 * top. Draw goes through that list forwards, RaycastAll backwards. LateStep has to run before
 * drawing, because drawing reads the rectangles it places.
 */
#include "engine/gui/canvas_system.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/gui/canvas.h"
#include "engine/gui/canvas_group.h"
#include "engine/gui/graphic.h"
#include "engine/gui/graphic_raycaster.h"
#include "engine/gui/layout_rebuilder.h"
#include "engine/gui/mask.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/render/camera.h"
#include "engine/render/display.h"
#include "engine/render/render_context.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine
{
namespace
{
// Not an owner: the constructor sets it, and the destructor clears it only if it still points to
// the instance being destroyed.
CanvasSystem* g_instance = nullptr;

// Returns the first enabled component of the type, so a disabled one in front does not hide an
// enabled one behind it.
template <class T>
T* EnabledOn(const SceneObject& object)
{
    for (T* c : object.GetComponents<T>())
        if (c->IsEnabled())
            return c;
    return nullptr;
}

// No clip means unbounded, so the first mask's rectangle is taken as it is. Rectangles that do not
// meet give a width or height of 0 rather than a negative one, which Draw reads as nothing to
// show.
std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b)
{
    if (!a)
        return b;
    const float x0 = std::max(a->xMin(), b.xMin());
    const float y0 = std::max(a->yMin(), b.yMin());
    const float x1 = std::min(a->xMax(), b.xMax());
    const float y1 = std::min(a->yMax(), b.yMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

/// The screen rectangle around a rect transform.
Rect ScreenBounds(const RectTransform& rect, const Camera* camera)
{
    // The result is axis-aligned, so a rotated rectangle gets a larger box around it: a 100 × 100
    // square turned by 45 degrees gives one about 141 wide. Masks clip to this box, not to the
    // rotated shape.
    const auto corners = rect.GetWorldCorners();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Vec3& c : corners)
    {
        const Vec2 s = RectTransformUtility::WorldToScreenPoint(camera, c);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Strict comparisons: rectangles that merely share an edge, such as 0 to 10 and 10 to 20, do not
// overlap.
bool Overlaps(const Rect& a, const Rect& b)
{
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

/// Walks the object trees and collects, per drawing unit (a root canvas or a nested canvas
/// that overrides sorting), its graphics in hierarchy order.
class Walker
{
public:
    // The canvas is borrowed from the scene, so a unit must not outlive the walk's use of it. The
    // sequence is the order of discovery and breaks ties between equal sorting orders.
    struct Unit
    {
        const Canvas* canvas;
        bool overlay;
        int sequence;
        std::vector<CanvasSystem::Entry> entries;
    };

    // What an object inherits from its ancestors. The unit is an index, not a pointer, because the
    // vector of units may reallocate while the walk goes on; -1 means that no canvas has been met
    // yet.
    struct State
    {
        int unit = -1;
        const Camera* camera = nullptr;
        float scaleFactor = 1.0f;
        float alpha = 1.0f;
        std::optional<Rect> clip;
        bool raycaster = false;
        bool blocks = true;
    };

    // The state is passed by value: changes made here reach this object's children but not its
    // siblings. An inactive or destroyed object ends the walk for its whole subtree.
    void Visit(const SceneObject& object, State state)
    {
        if (!object.ActiveInHierarchy() || object.IsDestroyed())
            return;
        const RectTransform* rect = GetRectTransform(object);
        if (rect)
            rect->Sync();

        if (const Canvas* canvas = EnabledOn<Canvas>(object); canvas && rect)
        {
            // The outermost enabled canvas on the path supplies the camera and the scale factor;
            // nested canvases keep both, even when they sort on their own.
            const bool root = state.unit < 0;
            if (root)
            {
                state.camera = canvas->EventCamera();
                state.scaleFactor = canvas->ScaleFactor();
            }
            // A nested canvas without its own sorting adds its graphics to the enclosing unit. One
            // that overrides sorting opens a new unit but still inherits alpha, clip and raycaster
            // state.
            if (root || canvas->OverrideSorting())
            {
                units.push_back(Unit{canvas, state.camera == nullptr, static_cast<int>(units.size()), {}});
                state.unit = static_cast<int>(units.size()) - 1;
            }
            if (EnabledOn<GraphicRaycaster>(object))
                state.raycaster = true;
        }

        // Groups combine down the tree: alpha 0.5 under alpha 0.5 gives 0.25, and one group that
        // does not block raycasts turns them off below it. A group that ignores its parents
        // replaces both values instead.
        for (const CanvasGroup* group : object.GetComponents<CanvasGroup>())
        {
            if (!group->IsEnabled())
                continue;
            state.alpha = group->IgnoreParentGroups() ? group->Alpha() : state.alpha * group->Alpha();
            state.blocks = group->IgnoreParentGroups() ? group->BlocksRaycasts()
                                                       : state.blocks && group->BlocksRaycasts();
        }

        const Mask* mask = rect ? EnabledOn<Mask>(object) : nullptr;
        if (state.unit >= 0 && rect)
        {
            for (Graphic* g : object.GetComponents<Graphic>())
            {
                if (!g->IsActiveAndEnabled())
                    continue;
                CanvasSystem::Entry e;
                e.graphic = g;
                e.canvas = units[static_cast<std::size_t>(state.unit)].canvas;
                e.camera = state.camera;
                e.groupAlpha = state.alpha;
                e.scaleFactor = state.scaleFactor;
                e.clip = state.clip;
                // A hidden mask graphic stays in the list: Draw skips it, but RaycastAll does not
                // look at this flag, so it can still take the pointer.
                e.visible = !mask || mask->ShowMaskGraphic();
                e.raycastable = state.raycaster && state.blocks;
                units[static_cast<std::size_t>(state.unit)].entries.push_back(e);
            }
        }
        // Narrowed only after this object's own graphics were recorded, so a mask's graphic is
        // clipped by outer masks alone and its children by this one too.
        if (mask && state.unit >= 0)
            state.clip = Intersect(state.clip, ScreenBounds(*rect, state.camera));

        for (int i = 0; i < object.ChildCount(); ++i)
            Visit(*object.Child(i), state);
    }

    // Sorts whole units, never single entries, so graphics keep their hierarchy order within a
    // unit.
    std::vector<CanvasSystem::Entry> Flatten()
    {
        std::stable_sort(units.begin(), units.end(),
                         [](const Unit& a, const Unit& b)
                         {
                             if (a.overlay != b.overlay)
                                 return !a.overlay; // camera canvases below overlay canvases
                             const int oa = a.canvas->SortingOrder();
                             const int ob = b.canvas->SortingOrder();
                             if (oa != ob)
                                 return oa < ob;
                             return a.sequence < b.sequence;
                         });
        std::vector<CanvasSystem::Entry> out;
        for (Unit& u : units)
            out.insert(out.end(), u.entries.begin(), u.entries.end());
        return out;
    }

    std::vector<Unit> units;
};
} // namespace

// A second installation throws instead of replacing the running service.
CanvasSystem& CanvasSystem::Install(Engine& engine)
{
    if (engine.GetService<CanvasSystem>())
        throw std::logic_error("the canvas system is installed already");
    return engine.AddService<CanvasSystem>(engine);
}

CanvasSystem* CanvasSystem::Instance()
{
    return g_instance;
}

CanvasSystem::CanvasSystem(Engine& engine) : _engine(engine)
{
    g_instance = this;
    LayoutRebuilder::Clear();
    // After the components' LateUpdate (scroll views, animations), before drawing.
    _lateSystem = _engine.AddSystem(
        FramePhase::Late, "gui.canvases", [this](float) { LateStep(); }, 100);
    EnsureOverlay();
}

CanvasSystem::~CanvasSystem()
{
    _engine.RemoveSystem(_lateSystem);
    // The overlay is removed only from the display it was added to; if another display is current
    // by now, the id would mean nothing there.
    if (Display* display = Display::Instance(); display && display == _overlayDisplay)
        display->RemoveOverlay(_overlayId);
    if (g_instance == this)
        g_instance = nullptr;
    LayoutRebuilder::Clear();
}

// Called from the constructor and again every Late phase, so the overlay is added once a display
// exists and added anew when the display has changed. With the same display it does nothing.
void CanvasSystem::EnsureOverlay()
{
    Display* display = Display::Instance();
    if (!display || display == _overlayDisplay)
        return;
    _overlayDisplay = display;
    _overlayId = display->AddOverlay(OVERLAY_ORDER, [this](RenderContext& context) { Draw(context); });
}

void CanvasSystem::LateStep()
{
    EnsureOverlay();
    World& world = _engine.GetWorld();
    for (auto kind : {SceneObject::RootKind::Scene, SceneObject::RootKind::Kept})
    {
        // Copy: placing a canvas never adds roots, but stay safe against hooks that do.
        std::vector<SceneObject*> roots;
        for (const auto& r : world.Roots(kind))
            roots.push_back(r.get());
        for (SceneObject* root : roots)
            if (root->ActiveInHierarchy() && !root->IsDestroyed())
                for (Canvas* canvas : root->GetComponentsInChildren<Canvas>())
                    if (canvas->IsActiveAndEnabled() && canvas->IsRootCanvas())
                        canvas->UpdateRootTransform();
    }
    // Comes after the root canvases are placed, so that layouts are computed from this frame's
    // root rectangles.
    LayoutRebuilder::RebuildDirty();
}

std::vector<CanvasSystem::Entry> CanvasSystem::CollectGraphics() const
{
    Walker walker;
    World& world = _engine.GetWorld();
    for (auto kind : {SceneObject::RootKind::Scene, SceneObject::RootKind::Kept})
        for (const auto& root : world.Roots(kind))
            walker.Visit(*root, {});
    return walker.Flatten();
}

void CanvasSystem::Draw(RenderContext& context)
{
    const std::vector<Entry> entries = CollectGraphics();
    // The clip now on the context's stack. At most one is pushed at a time, since each entry's
    // clip already holds the intersection of all its masks.
    std::optional<Rect> pushed;
    for (const Entry& e : entries)
    {
        // Entries that would show nothing are skipped before the clip is touched, so they cause no
        // push or pop.
        if (!e.visible || e.groupAlpha <= 0.0f || e.graphic->GetColor().a <= 0.0f)
            continue;
        RectTransform& rect = e.graphic->GetRectTransform();
        if (e.clip)
        {
            if (e.clip->width <= 0.0f || e.clip->height <= 0.0f)
                continue;
            if (!Overlaps(*e.clip, ScreenBounds(rect, e.camera)))
                continue;
        }
        // Neighbours with equal clips share one push: for the clips none, A, A, B the calls are
        // push A, pop, push B, and the last pop after the loop.
        if (pushed != e.clip)
        {
            if (pushed)
                context.PopClip();
            if (e.clip)
                context.PushClip(*e.clip);
            pushed = e.clip;
        }
        const GraphicDraw draw{context, RectTransformUtility::LocalToScreen(rect, e.camera), e.groupAlpha,
                               e.scaleFactor};
        e.graphic->Draw(draw);
    }
    if (pushed)
        context.PopClip();
}

// Walks the drawing order from the end, so the first hit is the topmost. Each test rejects early:
// raycast flags, mask clip, the rectangle's plane, its bounds, then the graphic's own check.
std::vector<RaycastResult> CanvasSystem::RaycastAll(Vec2 screenPoint) const
{
    const std::vector<Entry> entries = CollectGraphics();
    std::vector<RaycastResult> hits;
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i)
    {
        const Entry& e = entries[static_cast<std::size_t>(i)];
        if (!e.raycastable || !e.graphic->RaycastTarget())
            continue;
        if (e.clip && !(screenPoint.x >= e.clip->xMin() && screenPoint.x <= e.clip->xMax() &&
                        screenPoint.y >= e.clip->yMin() && screenPoint.y <= e.clip->yMax()))
            continue;
        const RectTransform& rect = e.graphic->GetRectTransform();
        Vec3 world;
        if (!RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, screenPoint, e.camera, world))
            continue;
        // The bounds are compared in the rectangle's local space, so rotated and scaled graphics
        // are tested by their true shape rather than their screen box.
        const Vec2 local = rect.InverseTransformPoint(world).xy();
        const Rect r = rect.GetRect();
        if (local.x < r.xMin() || local.x > r.xMax() || local.y < r.yMin() || local.y > r.yMax())
            continue;
        if (!e.graphic->IsRaycastLocationValid(local))
            continue;
        RaycastResult hit;
        hit.object = e.graphic->ObjectHandle();
        hit.graphic = e.graphic;
        hit.worldPosition = world;
        hit.screenPosition = screenPoint;
        hit.sortingOrder = e.canvas->SortingOrder();
        // The index in the full drawing list, so depths can have gaps where graphics in between
        // were not hit.
        hit.depth = i;
        hits.push_back(hit);
    }
    return hits;
}

} // namespace engine
