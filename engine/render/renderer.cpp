/*
 * Registers a renderer while it is enabled, with a fresh sequence number each time.
 */
#include "engine/render/renderer.h"

#include "engine/render/render_registry.h"

namespace engine
{

// The enable sequence is not copied; a copy holds 0 until its own OnEnable.
Renderer::Renderer(const Renderer& other)
    : Component(other), m_sortingLayerName(other.m_sortingLayerName), m_sortingOrder(other.m_sortingOrder)
{
    m_frameCalls = false;
}

void Renderer::OnEnable()
{
    if (auto* registry = RenderRegistry::Get())
    {
        _enableSequence = registry->NextSequence();
        registry->renderers.Add(*this);
    }
}

void Renderer::OnDisable()
{
    if (auto* registry = RenderRegistry::Find())
        registry->renderers.Remove(*this);
}

} // namespace engine
