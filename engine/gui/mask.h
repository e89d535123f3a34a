/** @file
 * `Mask`: a rectangular mask. Everything below the object is clipped to its rectangle (to the
 * screen rectangle around it when it is rotated), both when drawn and when hit by pointers.
 * Masks nest: the clip is the intersection of every mask above. The object's own graphic is
 * drawn unclipped, unless `ShowMaskGraphic` is false.
 */
#pragma once

#include "engine/core/component.h"

namespace engine
{

class Mask : public Component
{
public:
    Mask() { m_frameCalls = false; }
    Mask(const Mask&) = default;

    bool ShowMaskGraphic() const { return m_showMaskGraphic; }
    void SetShowMaskGraphic(bool show) { m_showMaskGraphic = show; }

private:
    bool m_showMaskGraphic = true;
};

} // namespace engine
