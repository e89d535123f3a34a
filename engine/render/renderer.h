/** @file
 * `Renderer`: the base of components that draw their object in the world (sprites, trails,
 * particles). It carries the sorting (a named sorting layer and an order in layer) and the
 * world bounds, and is drawn by every camera whose culling mask holds the object's layer.
 *
 * Drawing order within a camera: sorting layer (in `SortingLayers` order), then order in layer
 * (lower first), then depth (larger world z, further from the camera, first), then the order in
 * which the renderers were enabled.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

#include <cstdint>
#include <string>

namespace engine
{

class Camera;
class RenderContext;

class Renderer : public Component
{
public:
    Renderer() { m_frameCalls = false; }
    Renderer(const Renderer& other);

    const std::string& SortingLayerName() const { return m_sortingLayerName; }
    void SetSortingLayerName(std::string name) { m_sortingLayerName = std::move(name); }
    /// Order within the sorting layer; higher draws on top.
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    /// Axis-aligned world rectangle covered by what is drawn (empty size when nothing is).
    virtual Rect Bounds() const = 0;
    /// Draws for `camera`; the display calls this in sorted order.
    virtual void Draw(RenderContext& context, const Camera& camera) = 0;

    /// Sequence number of the last enabling (ties in the drawing order).
    std::uint64_t EnableSequence() const { return _enableSequence; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::string m_sortingLayerName = "Default";
    int m_sortingOrder = 0;
    std::uint64_t _enableSequence = 0;
};

} // namespace engine
