/** @file
 * Easing curves of the UI animations: `Interpolator` maps a progress t (0..1) to an eased
 * value. Curves are made from short texts ("linear", "sin 1", "ease-in 2", "ease-out 3",
 * "ease-in-out 2") by `InterpolatorFactory`, which caches and shares them by their text.
 * `CubicBezierInterpolator` and `CatmullRomInterpolator` are built directly.
 */
#pragma once

#include "engine/core/math_types.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace anim
{

class Interpolator
{
public:
    virtual ~Interpolator() = default;
    virtual float Interpolate(float t) = 0;
};

class LinearInterpolator : public Interpolator
{
public:
    float Interpolate(float t) override { return t; }
};

class SinInterpolator : public Interpolator
{
public:
    explicit SinInterpolator(float periods) : mPeriods(periods) {}
    float Interpolate(float t) override;

private:
    float mPeriods;
};

class EaseInInterpolator : public Interpolator
{
public:
    explicit EaseInInterpolator(float power) : mPower(power) {}
    float Interpolate(float t) override;

private:
    float mPower;
};

class EaseOutInterpolator : public Interpolator
{
public:
    explicit EaseOutInterpolator(float power) : mPower(power) {}
    float Interpolate(float t) override;

private:
    float mPower;
};

class EaseInOutInterpolator : public Interpolator
{
public:
    explicit EaseInOutInterpolator(float power) : mPower(power) {}
    float Interpolate(float t) override;

private:
    float mPower;
};

/// A cubic Bézier from (0, 0) to (1, 1) with two control points; x is solved for t by
/// Newton's method, with bisection when Newton stalls.
class CubicBezierInterpolator : public Interpolator
{
public:
    static constexpr float EPSILON = 0.001f;
    static constexpr int ITERATE_COUNT = 14;

    /// The straight line.
    CubicBezierInterpolator() { Init(0, 0, 1, 1); }
    /// Throws std::invalid_argument when startX or endX lies outside 0..1.
    CubicBezierInterpolator(float startX, float startY, float endX, float endY);
    /// "bezier(x1, y1, x2, y2)"; empty = the straight line; anything else throws.
    explicit CubicBezierInterpolator(std::string_view s);

    void Init(float startX, float startY, float endX, float endY);
    float Interpolate(float t) override;

protected:
    /// The curve parameter whose x is `x` (x outside 0..1 passes through).
    float SolveX(float x);
    float EvaluateX(float s);

    float a = 0, b = 0, c = 0, d = 0;
    float x0 = 0, x1 = 0, x2 = 1, x3 = 1;
    float y1 = 0, y2 = 1;
};

/// A spline through key frames: each key is a time followed by its values.
class CatmullRomInterpolator : public CubicBezierInterpolator
{
public:
    /// Scratch results of the last evaluation (shared; read before the next call).
    static inline std::array<float, 4> DST{};

    float tension() const { return mTension; }
    void set_tension(float t) { mTension = t < 0 ? 0 : t > 1 ? 1 : t; }

    /// Throws std::invalid_argument when `components` is below 2.
    void SetFrames(int components, std::vector<float> frames);
    float Interpolate(float t) override;
    float Interpolate1D(const std::vector<float>* points, float t, bool timeNormalized);
    engine::Vec2 Interpolate2D(const std::vector<float>* frames, float t, bool timeNormalized);
    /// Writes `component` − 1 values into `dst`. `frames` none = the stored frames.
    void Interpolate(const std::vector<float>* frames, int component, float* dst, float t,
                     bool timeNormalized);

private:
    float mTension = 0.0f;
    std::vector<float> mFrames;
    int mComponents = 0;
};

class InterpolatorFactory
{
public:
    static constexpr const char* DEFAULT = "ease-in-out 2";
    static constexpr const char* LINEAR = "linear";
    static constexpr const char* EASE_IN = "ease-in";
    static constexpr const char* EASE_OUT = "ease-out";
    static constexpr const char* EASE_IN_OUT = "ease-in-out";
    static constexpr const char* SIN = "sin";
    static constexpr char SPLIT_CHARS = ' ';

    /// The curve named by `str` (cached by text); empty or unknown names give the shared
    /// ease-in-out curve of power 2.
    static std::shared_ptr<Interpolator> Get(std::string_view str);
    static const std::shared_ptr<Interpolator>& DefaultInterpolator();
};

} // namespace anim
