/** @file
 * `ContentSizeFitter`: sizes its own rectangle to the minimum or preferred size that its
 * layout elements report (a scroll view's content under a layout group, a label that grows
 * with its text), per axis.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/gui/layout_interfaces.h"

namespace engine
{

class ContentSizeFitter : public Component, public ILayoutSelfController
{
public:
    enum class FitMode
    {
        Unconstrained,
        MinSize,
        PreferredSize,
    };

    ContentSizeFitter() { m_frameCalls = false; }
    ContentSizeFitter(const ContentSizeFitter&) = default;

    FitMode HorizontalFit() const { return m_HorizontalFit; }
    void SetHorizontalFit(FitMode mode);
    FitMode VerticalFit() const { return m_VerticalFit; }
    void SetVerticalFit(FitMode mode);

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

private:
    void Fit(int axis);
    void SetDirty();

    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;
};

} // namespace engine
