#include "ui/mask_progress_bar.h"

#include "engine/core/scene_object.h"
#include "engine/gui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace ui
{

using namespace engine;

void MaskProgressBar::SetProgress(float p)
{
    const float lo = static_cast<float>(std::min(m_MinValue, m_MaxValue));
    const float hi = static_cast<float>(std::max(m_MinValue, m_MaxValue));
    p = std::clamp(p, lo, hi);
    RectTransform* mask = m_Mask.Get();
    RectTransform* bar = m_Bar.Get();
    if (p == _progress || !mask || !bar)
        return;
    m_Progress = static_cast<int>(std::nearbyint(p)); // the default rounding mode: halves to even
    _progress = p;
    // With an empty range the bar is full at its maximum and empty below (never 0 / 0).
    const float range = hi - lo;
    const float fraction = range > 0.0f ? (p - lo) / range : (p >= hi ? 1.0f : 0.0f);
    mask->GetObject().SetActive(range > 0.0f ? _progress > lo : fraction > 0.0f);
    const Vec2 barSize = bar->Size();
    const float f = (m_Vertical ? barSize.y : barSize.x) * fraction;
    mask->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, m_Vertical ? barSize.x : f);
    mask->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, m_Vertical ? f : barSize.y);
    if (RectTransform* thumb = m_Thumb.Get())
    {
        // The thumb sits at the bar's start plus the fill, whatever the previous value was.
        Vec2 position = thumb->AnchoredPosition();
        if (!_thumbStartTaken)
        {
            _thumbStart = m_Vertical ? position.y : position.x;
            _thumbStartTaken = true;
        }
        (m_Vertical ? position.y : position.x) = _thumbStart + f;
        thumb->SetAnchoredPosition(position);
    }
}

void MaskProgressBar::RemapReferences(ReferenceMap& map)
{
    map.Remap(m_Mask);
    map.Remap(m_Bar);
    map.Remap(m_Thumb);
}

} // namespace ui
