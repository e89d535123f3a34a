/*
 * Resizes an object's own rectangle to its measured minimum or preferred size, separately per
 * axis. A changed setting only marks the layout dirty; the size is written when the layout calls
 * reach Fit.
 */
#include "engine/gui/content_size_fitter.h"

#include "engine/core/scene_object.h"
#include "engine/gui/layout_rebuilder.h"
#include "engine/gui/layout_utility.h"
#include "engine/gui/rect_transform.h"

namespace engine
{

void ContentSizeFitter::SetHorizontalFit(FitMode mode)
{
    if (m_HorizontalFit == mode)
        return;
    m_HorizontalFit = mode;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode mode)
{
    if (m_VerticalFit == mode)
        return;
    m_VerticalFit = mode;
    SetDirty();
}

// Axis 0 is horizontal, any other value vertical. An unconstrained axis keeps its current size.
void ContentSizeFitter::Fit(int axis)
{
    const FitMode mode = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    RectTransform* rect = GetRectTransform(GetObject());
    if (mode == FitMode::Unconstrained || !rect)
        return;
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rect, axis)
                                                : LayoutUtility::GetPreferredSize(*rect, axis);
    rect->SetSizeWithCurrentAnchors(
        axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

// Requests made while a rebuild is running are dropped, so layout work cannot queue further
// rebuilds of itself.
void ContentSizeFitter::SetDirty()
{
    if (LayoutRebuilder::IsRebuilding() || !GetObject().ActiveInHierarchy())
        return;
    if (RectTransform* rect = GetRectTransform(GetObject()))
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

} // namespace engine
