/** @file
 * Small value types shared by every layer: vectors, a quaternion, a colour, a rectangle.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace engine
{

// A value type whose == compares components exactly, so two results that differ by rounding alone
// are unequal.
struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor isn't checked: with IEEE floats, zero gives infinities or NaN.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr Vec2& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when comparing distances: to test against a radius of 5, compare with
    // 25.
    constexpr float SqrLength() const { return x * x + y * y; }
    Vec2 Normalized() const
    {
        const float l = Length();
        // A vector of length 1e-6 or less has no usable direction and gives zero instead of a
        // division by almost nothing.
        return l > 1e-6f ? *this / l : Vec2{};
    }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    // t isn't clamped: from 2 to 6, t = 0.5 gives 4 and t = 1.5 overshoots to 8.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
    static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
};

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Deliberately usable as an implicit conversion: a Vec2 can be passed where a Vec3 is
    // expected, and lands on z = 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0.0f) {}

    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vec3 Zero() { return {}; }
};

/// A rotation as a unit quaternion.
struct Quat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // The default w of 1 with a zero vector part is "no rotation"; all four at zero would not be a
    // rotation.
    float w = 1.0f;

    // Compares the stored numbers, not the rotations: q and its negation turn vectors alike yet
    // are unequal.
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat Identity() { return {}; }
    /// Rotation about the z axis (the only one a 2D game uses), in degrees.
    static Quat FromZDegrees(float degrees);
    /// Euler angles in degrees, applied z, then x, then y (as screens use them).
    static Quat FromEuler(Vec3 degrees);
    Vec3 EulerDegrees() const;
    // Goes through the full Euler conversion, so a turn of -90 reads as 270, and the result is 0
    // when x is at about ±90 degrees.
    float ZDegrees() const { return EulerDegrees().z; }

    // Order matters: a * b turns a vector by b first, then by a. The product of two unit
    // quaternions has unit length again, apart from rounding that can build up over long chains.
    Quat operator*(const Quat& o) const
    {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Expects unit length; otherwise the result is also scaled by the quaternion's squared length.
    // A 90-degree z rotation takes (1, 0, 0) to about (0, 1, 0).
    Vec3 Rotate(Vec3 v) const;
    // Flipping the vector part gives the inverse for a unit quaternion alone, as nothing is
    // divided by the squared length.
    Quat Inverse() const { return {-x, -y, -z, w}; }
};

/// RGBA colour with components in 0..1.
struct Color
{
    // Defaults to opaque white, which leaves the other colour unchanged in a multiplication.
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr bool operator==(const Color&) const = default;
    // Tints one colour by another, alpha included: two alphas of 0.5 give 0.25.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
    {
        // Dividing by 255 rather than 256 lets the top byte reach exactly 1; 51 becomes 0.2.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // Alpha is blended like the other components, and t isn't clamped, so a t outside 0..1 can
    // leave the colour range.
    static constexpr Color Lerp(Color a, Color b, float t)
    {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    /// Component clamped to 0..1 and scaled to a byte.
    static std::uint8_t ToByte(float v)
    {
        // Clamping comes before the cast, which would otherwise wrap values above 255. Rounding is
        // to the nearest: 0.5 gives 127.5, stored as 128.
        return static_cast<std::uint8_t>(std::lround((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f));
    }
};

/// An axis-aligned rectangle: position of its lower-left corner and its size.
struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vec2 Size() const { return {width, height}; }
    // Lower edges are inside and upper edges outside, so a point on the border between two
    // adjoining rectangles belongs to one of them. A rectangle from 0 with width 10 holds x = 0
    // but not x = 10, and one with zero width or height holds nothing.
    constexpr bool Contains(Vec2 p) const
    {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

} // namespace engine
