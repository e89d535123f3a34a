/** @file
 * `BoomEffect`: the merge effect, a group of particle systems sized and coloured per merge.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

#include <vector>

namespace engine
{
class ParticleSystem;
}

namespace game
{

class BoomEffect : public engine::Component
{
public:
    /// Particle systems whose objects are scaled.
    std::vector<engine::Handle<engine::ParticleSystem>> scaleList;
    /// Particle systems whose start colour is set.
    std::vector<engine::Handle<engine::ParticleSystem>> colorList;

    /// Scales by `size` and tints with `color` (each system keeps its own start alpha).
    void UpdateEffect(float size, engine::Color color);
    /// Scales by 1 − 0.05 × (10 − size) and tints with the level colour of `colorType`.
    void UpdateEffect(int size, int colorType);

    void RemapReferences(engine::ReferenceMap& map) override;
};

} // namespace game
