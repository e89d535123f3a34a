/** @file
 * Small value types of the asset generator's raster: points, rectangles and colours.
 *
 * Colours are straight-alpha floats in 0..1; the canvas keeps premultiplied pixels and
 * converts at its edges.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assetgen
{

constexpr float PI = 3.14159265358979f;

struct Vec2
{
    float x = 0;
    float y = 0;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
};

inline float Dot(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}
inline float Cross(Vec2 a, Vec2 b)
{
    return a.x * b.y - a.y * b.x;
}
inline float Length(Vec2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}
inline Vec2 Normalize(Vec2 v)
{
    const float l = Length(v);
    return l > 0 ? v / l : Vec2{};
}
/// Rotates by `radians` (positive turns clockwise on screen, y grows downwards).
inline Vec2 Rotate(Vec2 v, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
/// The point at `radius` from `center` in the direction `radians` (0 = right, clockwise).
inline Vec2 Polar(Vec2 center, float radius, float radians)
{
    return {center.x + radius * std::cos(radians), center.y + radius * std::sin(radians)};
}
inline Vec2 Lerp(Vec2 a, Vec2 b, float t)
{
    return a + (b - a) * t;
}

inline float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
inline float Smoothstep(float edge0, float edge1, float x)
{
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}
inline float LerpF(float a, float b, float t)
{
    return a + (b - a) * t;
}

/// An axis-aligned box; empty when x1 <= x0 or y1 <= y0.
struct Rect
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    static Rect Around(Vec2 c, float hx, float hy) { return {c.x - hx, c.y - hy, c.x + hx, c.y + hy}; }
    static Rect Everything() { return {-1e9f, -1e9f, 1e9f, 1e9f}; }
    Rect Expanded(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
    Rect Union(const Rect& o) const
    {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    Rect Intersect(const Rect& o) const
    {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

/// Straight (not premultiplied) RGBA, each channel 0..1.
struct Color
{
    float r = 0, g = 0, b = 0, a = 1;
};

/// 0xRRGGBB as an opaque colour (or with the given alpha).
constexpr Color Hex(uint32_t rgb, float alpha = 1.0f)
{
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}
inline Color WithAlpha(Color c, float a)
{
    return {c.r, c.g, c.b, a};
}
/// Mixes in premultiplied space, so a fade to a transparent colour keeps its hue.
inline Color Mix(Color a, Color b, float t)
{
    const float pa = a.a * (1 - t), pb = b.a * t;
    const float alpha = pa + pb;
    if (alpha <= 0)
        return {LerpF(a.r, b.r, t), LerpF(a.g, b.g, t), LerpF(a.b, b.b, t), 0};
    return {(a.r * pa + b.r * pb) / alpha, (a.g * pa + b.g * pb) / alpha, (a.b * pa + b.b * pb) / alpha,
            alpha};
}
/// f > 0 mixes towards white, f < 0 towards black (alpha kept).
inline Color Shade(Color c, float f)
{
    const Color target = f > 0 ? Color{1, 1, 1, c.a} : Color{0, 0, 0, c.a};
    return Mix(c, target, std::fabs(f));
}

} // namespace assetgen
