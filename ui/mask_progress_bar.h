/** @file
 * `MaskProgressBar`: a bar filled by resizing a window (the mask) over the full bar, with an
 * optional thumb at the end of the fill. Values are clamped to the bar's range; a bar whose
 * minimum equals its maximum shows full at or above the maximum and empty below it.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine
{
class RectTransform;
}

namespace ui
{

class MaskProgressBar : public engine::Component
{
public:
    void SetProgress(float p);
    /// The value rounded to the nearest integer (halves to even).
    int Progress() const { return m_Progress; }
    void SetProgress(int p) { SetProgress(static_cast<float>(p)); }
    float FloatProgress() const { return _progress; }
    void SetFloatProgress(float p) { SetProgress(p); }
    /// Applies the start value again (after the bar's size changed).
    void ValidateProgressDelayed() { SetProgress(static_cast<float>(m_Progress)); }
    void RemapReferences(engine::ReferenceMap& map) override;

    engine::Handle<engine::RectTransform> m_Mask;
    engine::Handle<engine::RectTransform> m_Bar;
    engine::Handle<engine::RectTransform> m_Thumb;
    bool m_Vertical = false;
    int m_MinValue = 0;
    int m_MaxValue = 100;
    int m_Progress = 0;

protected:
    void Start() override { ValidateProgressDelayed(); }

private:
    float _progress = -1.0f;
    /// The thumb's anchored position along the axis with an empty bar.
    float _thumbStart = 0.0f;
    bool _thumbStartTaken = false;
};

} // namespace ui
