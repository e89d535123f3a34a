/** @file
 * Numeric helpers: float comparison, angles, 2D rotation and orientation, easing curves,
 * rectangles, and the random utilities (drawing from `RandomGenerator::Shared()`; integer
 * ranges exclude their upper bound).
 */
#pragma once

#include "engine/core/math_types.h"
#include "foundation/random_generator.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace foundation
{

class MathUtil
{
public:
    /// Tolerance of `IsEqual` and `IsZero`.
    static constexpr float EPSILON = 1e-6f;

    /// True when the rectangles overlap; touching edges do not.
    static bool RectIntersect(const engine::Rect& a, const engine::Rect& b);
    static bool IsEqual(float a, float b);
    static bool IsZero(float x);
    /// The angle in degrees, moved into (-180, 180].
    static float ReduceAngle(float angle);
    /// True when `b` lies counter-clockwise of `a` (positive 2D cross product).
    static bool CCW(engine::Vec2 a, engine::Vec2 b);
    /// `p` rotated counter-clockwise about the origin.
    static engine::Vec2 RotateDegrees(engine::Vec2 p, float degrees);
    static engine::Vec2 RotateRadians(engine::Vec2 p, float radians);

    /// clamp01(t)^p.
    static float EaseIn(float t, float p);
    /// 1 - (1 - clamp01(t))^p.
    static float EaseOut(float t, float p);
    /// (2t)^p / 2 below t = 0.5, else (2 - (2 - 2t)^p) / 2; t is clamped to [0, 1].
    static float EaseInOut(float t, float p);

    static int RandomRange(int min, int max);
    static float RandomRange(float min, float max);
    /// An integer in [min, max].
    static int RandomRangeInclusive(int min, int max);
    /// True with `percent` per cent chance (a draw from 0 to 99 below `percent`).
    static bool RandomBool(int percent);
    /// A weighted choice among the first `lengthLimit` weights (all when 0 or less); 0 when
    /// there are none.
    static int RandomIndex(std::span<const int> probabilities, int lengthLimit = 0);
    /// min + (six draws from [0, max - min) summed) / 6: a bell shape over [min, max).
    static int GaussianRange(int min, int max);
    /// |2 mid + (six draws from [0, 2a - 2 mid) summed) / 6 - a| with a = max(mid + 1, max).
    static int GaussianRangeAbs(int mid, int max);

    /// Shuffles `count` elements from `start` (to the end when `count` is negative).
    template <class T>
    static void RandomShuffle(std::vector<T>& list, int start = 0, int count = -1)
    {
        const int size = static_cast<int>(list.size());
        start = start < 0 ? 0 : start;
        const int end = count < 0 || start + count > size ? size : start + count;
        for (int i = end - 1; i > start; --i)
            std::swap(list[static_cast<std::size_t>(i)],
                      list[static_cast<std::size_t>(RandomRange(start, i + 1))]);
    }

    static void InitRandomSeed(std::uint32_t seed);
    /// The generator's four state words as a JSON object ({"s0":..,"s1":..,"s2":..,"s3":..}).
    static std::string SaveRandomState();
    /// Restores a state written by `SaveRandomState`; false (state kept, error logged) when the
    /// text is not such a state.
    static bool RestoreRandomState(const std::string& text);
};

} // namespace foundation
