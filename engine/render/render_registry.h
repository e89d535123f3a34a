/** @file
 * The render layer's bookkeeping inside an engine (internal to engine/render): which cameras,
 * renderers, animators, trails and particle systems are enabled, and the Late-phase steps that
 * advance animators (first) and then trails and particles.
 *
 * The registry is an engine service made on first use, so animators and particles run in
 * engines without a display (tests of game logic). It keeps handles, never pointers; entries
 * of disabled or destroyed components are cleared and compacted between passes.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/handle.h"

#include <cstdint>
#include <vector>

namespace engine
{

class Animator;
class Camera;
class ParticleSystem;
class Renderer;
class TrailRenderer;

class RenderRegistry : public EngineService
{
public:
    /// Late-phase order of the animator step (before UI layout at 0) and of the effects step.
    static constexpr int ANIMATOR_ORDER = -200;
    static constexpr int EFFECTS_ORDER = -150;

    /// The running engine's registry, made on first use; nullptr without an engine.
    static RenderRegistry* Get();
    /// The running engine's registry if it exists.
    static RenderRegistry* Find();

    explicit RenderRegistry(Engine& engine);
    ~RenderRegistry() override;

    template <class T>
    class List
    {
    public:
        void Add(T& item)
        {
            for (auto& h : _items)
                if (h.Id() == item.Id())
                    return;
            _items.emplace_back(&item);
        }
        void Remove(T& item)
        {
            for (auto& h : _items)
                if (h.Id() == item.Id())
                {
                    h.Reset();
                    _dirty = true;
                }
        }
        /// Drops cleared and dead entries (between passes only).
        void Compact()
        {
            if (!_dirty)
            {
                for (const auto& h : _items)
                    if (!h.IsAlive())
                    {
                        _dirty = true;
                        break;
                    }
            }
            if (_dirty)
                std::erase_if(_items, [](const Handle<T>& h) { return !h.IsAlive(); });
            _dirty = false;
        }
        std::size_t Size() const { return _items.size(); }
        /// The item at `i`, or nullptr when it was removed or destroyed.
        T* At(std::size_t i) const { return _items[i].Get(); }

    private:
        std::vector<Handle<T>> _items;
        bool _dirty = false;
    };

    List<Camera> cameras;
    List<Renderer> renderers;
    List<Animator> animators;
    List<TrailRenderer> trails;
    List<ParticleSystem> particles;

    /// Increasing numbers for ties in the drawing order.
    std::uint64_t NextSequence() { return ++_sequence; }

private:
    void StepAnimators(float dt);
    void StepEffects(float dt);

    Engine& _engine;
    std::uint64_t _sequence = 0;
    int _animatorSystem = 0;
    int _effectsSystem = 0;
};

/// Serial of the display whose SDL renderer is alive (0 when none): textures release their
/// native copy only while it belongs to that renderer.
std::uint64_t LiveRendererSerial();
void SetLiveRendererSerial(std::uint64_t serial);

} // namespace engine
