/*
 * Turns a progress value into an eased one through power, sine, cubic Bézier and Catmull-Rom
 * curves, and builds the simple ones from text. The Bézier curve first solves its x polynomial for
 * the curve parameter, then evaluates y there. The Catmull-Rom code reuses that solver by writing
 * each segment's times into the same x controls, so evaluating changes the object. The factory
 * caches what it builds, so callers with equal text share one curve.
 */
#include "anim/interpolator.h"

#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

namespace anim
{

namespace
{
/// A decimal number, or 0 when the text is not one.
float ParseFloatOrZero(std::string_view text)
{
    float value = 0.0f;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars does not accept a leading plus sign, so it is skipped here.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Text left over after the number also gives 0: "1.5x" is rejected whole, not read as 1.5.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return 0.0f;
    return value;
}

float Bezier(float p0, float p1, float p2, float p3, float u)
{
    const float v = 1.0f - u;
    return v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3;
}
} // namespace

float SinInterpolator::Interpolate(float t)
{
    // The factor is 2π, so mPeriods counts full waves over t from 0 to 1. With 2 periods, t =
    // 0.125 gives sin(π/2) = 1.
    return std::sin(t * 6.2831855f * mPeriods);
}

float EaseInInterpolator::Interpolate(float t)
{
    return std::pow(t, mPower);
}

float EaseOutInterpolator::Interpolate(float t)
{
    // Ease-in mirrored in both axes: with power 2, t = 0.5 gives 1 - 0.25 = 0.75.
    return 1.0f - std::pow(1.0f - t, mPower);
}

float EaseInOutInterpolator::Interpolate(float t)
{
    const float u = 2.0f * t;
    // Each half is a scaled power curve and they meet at 0.5. With power 2, t = 0.25 gives 0.125
    // and t = 0.75 gives 0.875.
    if (u <= 1.0f)
        return std::pow(u, mPower) * 0.5f;
    return (2.0f - std::pow(2.0f - u, mPower)) * 0.5f;
}

// Cubic Bézier ---------------------------------------------------------------------------

CubicBezierInterpolator::CubicBezierInterpolator(float startX, float startY, float endX, float endY)
{
    // With both x controls in this range x does not turn back as the parameter grows, so each t
    // has one solution. The y controls are free, which lets the curve leave 0 to 1.
    if (startX < 0 || startX > 1)
        throw std::invalid_argument("startX value must be in the range [0, 1]");
    if (endX < 0 || endX > 1)
        throw std::invalid_argument("endX value must be in the range [0, 1]");
    Init(startX, startY, endX, endY);
}

CubicBezierInterpolator::CubicBezierInterpolator(std::string_view s)
{
    if (s.empty())
    {
        // These controls give x and y the same polynomial, so the output equals the input.
        Init(0, 0, 1, 1);
        return;
    }
    const auto open = s.find('(');
    // A missing "(" is passed on as npos, since npos + 1 would wrap to 0 and search from the
    // start.
    const auto close = open == std::string_view::npos ? open : s.find(')', open + 1);
    if (s.find("bezier") == std::string_view::npos || close == std::string_view::npos)
        throw std::invalid_argument("Cannot parse CubicBezierInterpolator: " + std::string(s));
    // Spaces are removed because ParseFloatOrZero would read " 0.5" as 0. The parts below are
    // views into this string, so it must outlive them.
    std::string inner;
    for (char ch : s.substr(open + 1, close - open - 1))
        if (ch != ' ')
            inner += ch;
    std::vector<std::string_view> parts;
    std::string_view rest = inner;
    for (;;)
    {
        const auto comma = rest.find(',');
        // At the last comma-free piece comma is npos, and substr then takes all that is left.
        // Pieces after the fourth are ignored.
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (parts.size() < 4)
        throw std::invalid_argument("Cannot parse CubicBezierInterpolator: " + std::string(s));
    Init(ParseFloatOrZero(parts[0]), ParseFloatOrZero(parts[1]), ParseFloatOrZero(parts[2]),
         ParseFloatOrZero(parts[3]));
}

void CubicBezierInterpolator::Init(float startX, float startY, float endX, float endY)
{
    x0 = 0;
    x1 = startX;
    x2 = endX;
    x3 = 1;
    y1 = startY;
    y2 = endY;
}

float CubicBezierInterpolator::EvaluateX(float s)
{
    // Power form of the x polynomial, refreshed from the current controls.
    c = 3 * (x1 - x0);
    b = 3 * (x2 - x1) - c;
    a = x3 - x0 - c - b;
    d = x0;
    return ((a * s + b) * s + c) * s + d;
}

float CubicBezierInterpolator::SolveX(float x)
{
    // A segment of no width would divide by zero below; its start is the answer.
    if (std::fabs(x3 - x0) <= EPSILON)
        return 0.0f;
    // The first guess treats x as linear. At or beyond either end it is returned unchanged, so the
    // ends are exact.
    float s = (x - x0) / (x3 - x0);
    if (s <= 0.0f || s >= 1.0f)
        return s;
    for (int i = 0; i <= 6; ++i)
    {
        const float error = EvaluateX(s) - x;
        if (std::fabs(error) < EPSILON)
            return s;
        // Uses a, b and c as EvaluateX has just set them, so that call must come first.
        const float derivative = c + s * (2 * b + 3 * a * s);
        if (std::fabs(derivative) < EPSILON || i == 6)
            break;
        s -= error / derivative;
    }
    // Newton's method stopped on a flat slope or ran out of rounds. Halving the interval needs no
    // slope, just an x that grows with s.
    float lo = 0.0f;
    float hi = 1.0f;
    float mid = s;
    for (int i = 0; i < ITERATE_COUNT; ++i)
    {
        mid = (lo + hi) * 0.5f;
        const float error = EvaluateX(mid) - x;
        if (std::fabs(error) < EPSILON)
            return mid;
        if (error < 0)
            lo = mid;
        else
            hi = mid;
    }
    return mid;
}

float CubicBezierInterpolator::Interpolate(float t)
{
    const float s = SolveX(t);
    // The y curve is fixed to start at 0 and end at 1, so its coefficients need just the two
    // controls and sum to 1 at s = 1.
    const float cy = 3 * y1;
    const float by = 3 * (y2 - y1) - cy;
    const float ay = 1 - cy - by;
    return s * (cy + s * (by + s * ay));
}

// Catmull-Rom ----------------------------------------------------------------------------

void CatmullRomInterpolator::SetFrames(int components, std::vector<float> frames)
{
    mFrames = std::move(frames);
    if (components < 2)
        throw std::invalid_argument("components=" + std::to_string(components) + " is less than 2.");
    mComponents = components;
}

float CatmullRomInterpolator::Interpolate(float t)
{
    if (mFrames.empty() || mComponents <= 1)
        return 0.0f;
    return Interpolate1D(&mFrames, t, true);
}

float CatmullRomInterpolator::Interpolate1D(const std::vector<float>* points, float t, bool timeNormalized)
{
    // Two floats a key: its time, then one value.
    Interpolate(points, 2, DST.data(), t, timeNormalized);
    return DST[0];
}

engine::Vec2 CatmullRomInterpolator::Interpolate2D(const std::vector<float>* frames, float t,
                                                   bool timeNormalized)
{
    Interpolate(frames, 3, DST.data(), t, timeNormalized);
    return {DST[0], DST[1]};
}

void CatmullRomInterpolator::Interpolate(const std::vector<float>* frames, int component, float* dst, float t,
                                         bool timeNormalized)
{
    // A null list selects the stored frames and their own component count, overriding the one
    // passed in.
    if (!frames)
    {
        if (mFrames.empty() || mComponents < 2)
            throw std::logic_error("Argument frames is null, and method setFrames is not called.");
        frames = &mFrames;
        component = mComponents;
    }
    const std::vector<float>& f = *frames;
    // Each key takes component floats, its time first. Floats left over after the last whole key
    // are ignored, and with no whole key dst stays untouched.
    const int n = static_cast<int>(f.size()) / component;
    if (n == 0)
        return;
    auto time = [&](int key) { return f[static_cast<std::size_t>(key * component)]; };
    auto value = [&](int key, int i) { return f[static_cast<std::size_t>(key * component + 1 + i)]; };
    if (timeNormalized)
        t = (t < 0 ? 0 : t > 1 ? 1 : t) * time(n - 1);
    // Finds the first key later than t; past the end the last segment is used. With keys at 0, 1,
    // 2 and 3, t = 1.5 gives i2 = 2 and neighbours 0 and 3.
    int i2 = n - 1;
    for (int k = 1; k < n; ++k)
        if (time(k) > t)
        {
            i2 = k;
            break;
        }
    // At the ends the missing neighbour is replaced by the end key itself, so the tangent there is
    // one-sided.
    const int i1 = std::max(i2 - 1, 0);
    const int i0 = std::max(i1 - 1, 0);
    const int i3 = std::min(i2 + 1, n - 1);
    const float t0 = time(i0), t1 = time(i1), t2 = time(i2), t3 = time(i3);
    // Full tension means straight lines between keys.
    if (mTension >= 1.0f)
    {
        float h = t2 > t1 ? (t - t1) / (t2 - t1) : 0.0f;
        if (h < 0)
            h = 0;
        for (int i = 0; i < component - 1; ++i)
            dst[i] = value(i1, i) + (value(i2, i) - value(i1, i)) * h;
        return;
    }
    // A Bézier control lies a third of the tangent away, and the tangent is half the neighbours'
    // difference, hence 1/6 at tension 0. For key times 0, 1, 2 and 3 the middle segment's time
    // controls are 1.333 and 1.667.
    const float s = (1.0f - mTension) / 6.0f;
    x0 = t1;
    x1 = t1 + s * (t2 - t0);
    x2 = t2 - s * (t3 - t1);
    x3 = t2;
    // Times are curved like the values, so the parameter must be solved from t before any value is
    // blended.
    const float u = SolveX(t);
    for (int i = 0; i < component - 1; ++i)
    {
        const float v1 = value(i1, i);
        const float v2 = value(i2, i);
        const float c1 = v1 + s * (v2 - value(i0, i));
        const float c2 = v2 - s * (value(i3, i) - v1);
        dst[i] = Bezier(v1, c1, c2, v2, u);
    }
}

// Factory --------------------------------------------------------------------------------

const std::shared_ptr<Interpolator>& InterpolatorFactory::DefaultInterpolator()
{
    static const std::shared_ptr<Interpolator> s_default = std::make_shared<EaseInOutInterpolator>(2.0f);
    return s_default;
}

std::shared_ptr<Interpolator> InterpolatorFactory::Get(std::string_view str)
{
    if (str.empty())
        return DefaultInterpolator();
    static std::map<std::string, std::shared_ptr<Interpolator>, std::less<>> s_interpolators;
    // The whole text is the key, so two spellings of one curve are cached apart.
    if (auto it = s_interpolators.find(str); it != s_interpolators.end())
        return it->second;
    const auto space = str.find(SPLIT_CHARS);
    const std::string_view name = str.substr(0, space);
    float parameter = 0.0f;
    if (space != std::string_view::npos)
    {
        std::string_view rest = str.substr(space + 1);
        // A name without a number leaves the parameter at 0; text after a second separator is not
        // read.
        parameter = ParseFloatOrZero(rest.substr(0, rest.find(SPLIT_CHARS)));
    }
    std::shared_ptr<Interpolator> curve;
    if (name == LINEAR)
        curve = std::make_shared<LinearInterpolator>();
    else if (name == SIN)
        curve = std::make_shared<SinInterpolator>(parameter);
    else if (name == EASE_IN)
        curve = std::make_shared<EaseInInterpolator>(parameter);
    else if (name == EASE_OUT)
        curve = std::make_shared<EaseOutInterpolator>(parameter);
    else if (name == EASE_IN_OUT)
        curve = std::make_shared<EaseInOutInterpolator>(parameter);
    else
        curve = DefaultInterpolator();
    // An unknown name is cached too, pointing at the shared default curve.
    s_interpolators.emplace(std::string(str), curve);
    return curve;
}

} // namespace anim
