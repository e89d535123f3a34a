/** @file
 * `LayoutRebuilder`: the layout pass. A change that can move or resize laid-out objects marks
 * the outermost layout root above it dirty; dirty roots are rebuilt once per frame in the
 * engine's Late phase (or at once with `ForceRebuildLayoutImmediate`):
 *
 *   1. horizontal input of every layout element, children before parents;
 *   2. horizontal layout of every controller, parents before children (self-controllers first);
 *   3. vertical input, bottom-up;
 *   4. vertical layout, top-down.
 *
 * Changes made by the pass itself do not mark anything dirty again.
 */
#pragma once

namespace engine
{

class RectTransform;

class LayoutRebuilder
{
public:
    /// Marks the outermost layout root at or above `rect` for the next rebuild.
    static void MarkLayoutForRebuild(RectTransform& rect);
    /// Runs the four steps on `rect`'s subtree now.
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    /// Rebuilds every dirty root (the Late phase; a scroll view that needs current bounds).
    static void RebuildDirty();
    static bool HasDirty();
    static bool IsRebuilding();
    /// Called by rect transforms on every change.
    static void OnRectTransformChanged(RectTransform& rect, bool sizeChanged);
    /// Forgets every mark (a new engine).
    static void Clear();
};

} // namespace engine
