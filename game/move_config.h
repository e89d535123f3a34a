/** @file
 * `MoveConfig`: the scene's tuning values for the pop animation of merged fruits and for the
 * blast that pushes fruits apart.
 */
#pragma once

#include "engine/core/component.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace game
{

/// A curve of keys (time, value) with straight lines between them; flat outside the keys.
struct ScaleCurve
{
    std::vector<std::pair<float, float>> keys;
    float Evaluate(float t) const;
};

class MoveConfig : public engine::Component
{
public:
    static inline engine::Handle<MoveConfig> sInstance;
    /// The running scene's `MoveConfig` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static MoveConfig& Instance()
    {
        if (MoveConfig* found = sInstance.Get())
            return *found;
        throw std::logic_error("MoveConfig: the running scene has none");
    }
    /// The running scene's `MoveConfig`, or nullptr when the scene has none.
    static MoveConfig* InstanceIfAny() { return sInstance.Get(); }

    bool isOpenBoom = true;
    /// Blast force (N·s at full strength) by combo step.
    std::vector<float> boomForce{6.0f, 9.0f, 12.0f};
    /// Blast radius (metres) by combo step.
    std::vector<float> boomRadiu{2.5f, 3.0f, 3.5f};
    /// Not used by the game (kept with the scene data).
    ScaleCurve rotationCurves;
    /// Model scale over the pop animation's normalised time 0..1.
    ScaleCurve scaleCurves{{{0.0f, 0.35f}, {0.45f, 1.18f}, {0.75f, 0.94f}, {1.0f, 1.0f}}};
    /// Seconds of the pop animation (it lasts about twice this in real time).
    float rotationT = 0.2f;
    float scaleK = 1.0f;

protected:
    void Awake() override { sInstance = this; }
};

} // namespace game
