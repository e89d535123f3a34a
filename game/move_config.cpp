/*
 * Interpolates linearly between the two keys around a time, found by a forward scan that needs the
 * keys sorted by time.
 */
#include "game/move_config.h"

namespace game
{

float ScaleCurve::Evaluate(float t) const
{
    if (keys.empty())
        return 1.0f;
    if (t <= keys.front().first)
        return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i)
    {
        const auto& [t1, v1] = keys[i];
        if (t <= t1)
        {
            const auto& [t0, v0] = keys[i - 1];
            const float span = t1 - t0;
            // Between keys (0, 0.35) and (0.45, 1.18), t = 0.225 gives 0.765.
            return span <= 0.0f ? v1 : v0 + (v1 - v0) * (t - t0) / span;
        }
    }
    return keys.back().second;
}

} // namespace game
