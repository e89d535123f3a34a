/** @file
 * `GraphicRaycaster`: lets the event system hit the graphics of a canvas. The graphics of a
 * canvas take pointer events when the canvas, or a canvas above it, carries an enabled
 * raycaster.
 */
#pragma once

#include "engine/core/component.h"

namespace engine
{

class GraphicRaycaster : public Component
{
public:
    GraphicRaycaster() { m_frameCalls = false; }
    GraphicRaycaster(const GraphicRaycaster&) = default;
};

} // namespace engine
