/*
 * Stateless numeric helpers, with the random ones layered over one shared generator. Draws,
 * weighted picks, bell-shaped sums and shuffles all pass through `RandomRange`, so they use up a
 * single sequence and the order of calls decides the results. Saving the generator's state as JSON
 * and restoring it later replays that sequence from the saved point.
 */
#include "foundation/math_util.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

namespace foundation
{

namespace
{
float Clamp01(float t)
{
    return std::clamp(t, 0.0f, 1.0f);
}

constexpr const char* STATE_KEYS[4] = {"s0", "s1", "s2", "s3"};

// For a span s above 0 the sum lies in 0 to 6(s - 1). A span of 0 gives 0 but still uses six
// draws.
int SumOfSixDraws(int span)
{
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += MathUtil::RandomRange(0, span);
    return sum;
}
} // namespace

bool MathUtil::RectIntersect(const engine::Rect& a, const engine::Rect& b)
{
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

bool MathUtil::IsEqual(float a, float b)
{
    return std::fabs(a - b) < EPSILON;
}

bool MathUtil::IsZero(float x)
{
    return std::fabs(x) < EPSILON;
}

float MathUtil::ReduceAngle(float angle)
{
    // `fmod` keeps the sign of the angle and leaves a value within (-360, 360), so one turn added
    // or taken away is enough: 270 becomes -90, and -180 becomes 180.
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f)
        angle -= 360.0f;
    else if (angle <= -180.0f)
        angle += 360.0f;
    return angle;
}

bool MathUtil::CCW(engine::Vec2 a, engine::Vec2 b)
{
    return a.x * b.y - a.y * b.x > 0.0f;
}

engine::Vec2 MathUtil::RotateDegrees(engine::Vec2 p, float degrees)
{
    return RotateRadians(p, degrees * std::numbers::pi_v<float> / 180.0f);
}

engine::Vec2 MathUtil::RotateRadians(engine::Vec2 p, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

float MathUtil::EaseIn(float t, float p)
{
    return std::pow(Clamp01(t), p);
}

float MathUtil::EaseOut(float t, float p)
{
    return 1.0f - std::pow(1.0f - Clamp01(t), p);
}

float MathUtil::EaseInOut(float t, float p)
{
    t = Clamp01(t);
    // The halves mirror each other and meet at 0.5. With p = 2, t = 0.25 gives 0.125 and t = 0.75
    // gives 0.875.
    if (t < 0.5f)
        return 0.5f * std::pow(2.0f * t, p);
    return 0.5f * (2.0f - std::pow(2.0f - 2.0f * t, p));
}

int MathUtil::RandomRange(int min, int max)
{
    return RandomGenerator::Shared().Range(min, max);
}

float MathUtil::RandomRange(float min, float max)
{
    return RandomGenerator::Shared().Range(min, max);
}

int MathUtil::RandomRangeInclusive(int min, int max)
{
    return RandomRange(min, max + 1);
}

bool MathUtil::RandomBool(int percent)
{
    return RandomRange(0, 100) < percent;
}

// Walks the weights, taking each from the draw until the rest falls inside one. With {2, 3, 5} the
// draw is 0 to 9; a 4 passes the 2, leaving 2, which is below 3, so index 1 is returned. When the
// weights are all 0 the loop finds nothing and the result is 0, though a draw is still used.
int MathUtil::RandomIndex(std::span<const int> probabilities, int lengthLimit)
{
    int n = static_cast<int>(probabilities.size());
    if (lengthLimit > 0)
        n = std::min(n, lengthLimit);
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += probabilities[static_cast<std::size_t>(i)];
    int r = RandomRange(0, std::max(sum, 0));
    for (int i = 0; i < n; ++i)
    {
        const int weight = probabilities[static_cast<std::size_t>(i)];
        if (r < weight)
            return i;
        r -= weight;
    }
    return 0;
}

int MathUtil::GaussianRange(int min, int max)
{
    // The integer division drops the fraction, so `max` is not reached: for 10 and 20 the largest
    // sum is 54, giving 19.
    return min + SumOfSixDraws(max - min) / 6;
}

int MathUtil::GaussianRangeAbs(int mid, int max)
{
    // Keeping a above `mid` makes the span at least 2. With mid = 2 and max = 10 the span is 16,
    // the divided sum is 0 to 15, and the result is |-6 to 9|, so 0 to 9.
    const int a = std::max(mid + 1, max);
    return std::abs(2 * mid + SumOfSixDraws(2 * a - 2 * mid) / 6 - a);
}

void MathUtil::InitRandomSeed(std::uint32_t seed)
{
    RandomGenerator::Shared().InitState(seed);
}

std::string MathUtil::SaveRandomState()
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    const RandomGenerator::State& state = RandomGenerator::Shared().GetState();
    for (std::size_t i = 0; i < state.size(); ++i)
        json[STATE_KEYS[i]] = state[i];
    return json.dump();
}

bool MathUtil::RestoreRandomState(const std::string& text)
{
    const nlohmann::json json = engine::ParseReceivedJson<nlohmann::json>(text);
    RandomGenerator::State state{};
    bool valid = json.is_object();
    for (std::size_t i = 0; valid && i < state.size(); ++i)
    {
        const auto it = json.find(STATE_KEYS[i]);
        // The range is tested on the 64-bit value, because narrowing first would wrap a number
        // that is too large into a valid-looking word.
        valid = it != json.end() && it->is_number_unsigned() && it->get<std::uint64_t>() <= 0xFFFFFFFFu;
        if (valid)
            state[i] = it->get<std::uint32_t>();
    }
    // The words are gathered in a local state, so a text that fails halfway leaves the generator
    // untouched. `SetState` runs only once all four are read.
    if (!valid || !RandomGenerator::Shared().SetState(state))
    {
        engine::DebugLog::LogError("MathUtil: not a random state: " + text);
        return false;
    }
    return true;
}

} // namespace foundation
