/** @file
 * `LayerFilter` (internal): Box2D's contact filter over the 32×32 layer collision matrix.
 * A fixture's filter carries its collider's layer index in `categoryBits` (Box2D's own bit
 * masks have only 16 bits, and `Layers` has 32 layers).
 */
#pragma once

#include "engine/core/layers.h"

#include <array>
#include <box2d/box2d.h>
#include <cstdint>

namespace engine::physics_detail
{

class LayerFilter final : public b2ContactFilter
{
public:
    LayerFilter() { Reset(); }

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override
    {
        return Collides(a->GetFilterData().categoryBits, b->GetFilterData().categoryBits);
    }

    bool Collides(int a, int b) const { return (_masks[static_cast<std::size_t>(a)] >> b) & 1u; }
    void Set(int a, int b, bool collide)
    {
        auto set = [collide](std::uint32_t& mask, int bit)
        { mask = collide ? mask | (1u << bit) : mask & ~(1u << bit); };
        set(_masks[static_cast<std::size_t>(a)], b);
        set(_masks[static_cast<std::size_t>(b)], a);
    }
    void Reset() { _masks.fill(0xFFFFFFFFu); }

private:
    std::array<std::uint32_t, Layers::COUNT> _masks{};
};

} // namespace engine::physics_detail
