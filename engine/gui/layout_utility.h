/** @file
 * `LayoutUtility`: the minimum, preferred and flexible size of a UI object as its layout
 * elements report them (axis 0 = width, 1 = height).
 */
#pragma once

namespace engine
{

class RectTransform;

class LayoutUtility
{
public:
    static float GetMinSize(const RectTransform& rect, int axis);
    /// Never below the minimum size.
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);

    static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }
};

} // namespace engine
