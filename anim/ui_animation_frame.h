/** @file
 * `UIAnimationFrame`: one channel of a key-frame file (translate, rotate, scale, alpha),
 * sampled at a time in frames. A last key whose time is below the greatest loops the channel
 * back to that time; otherwise it holds its last key. Sampling allocates nothing: it answers
 * one shared array, to be read before the next call.
 */
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace anim
{

class Interpolator;

class UIAnimationFrame
{
public:
    static inline std::array<float, 3> sResult{};

    /// `component`: floats per key (the time, then component − 1 values). `timeLimit` is unused.
    void Init(std::string type, int component, std::vector<float> frames, float timeLimit,
              std::shared_ptr<Interpolator> interpolator);
    /// The values at `time` (frames), or none without keys.
    const float* Interpolate(float time) const;
    /// Writes the channel's type and keys to the debug log.
    void Print() const;

    std::string type;
    int component = 0;
    std::vector<float> frames;
    float wrapFrame = 0.0f;
    float lastFrame = 0.0f;
    std::shared_ptr<Interpolator> interpolator;
};

} // namespace anim
