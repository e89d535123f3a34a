/** @file
 * Small value types of the rendering layer: a 2D affine transform, a coloured textured vertex,
 * the border of a 9-sliced sprite, and the interface through which an animator sets the colour
 * of whatever draws an object (a sprite renderer here, UI graphics in engine/gui).
 *
 * Coordinates: screen positions are pixels of the render target with the origin at the
 * BOTTOM-LEFT corner and y up. Texture coordinates (uv) are 0..1 with the origin at the
 * bottom-left corner of the texture and v up. Conversion to SDL's top-left conventions
 * happens inside RenderContext only.
 */
#pragma once

#include "engine/core/math_types.h"

namespace engine
{

/// x' = a·x + c·y + tx, y' = b·x + d·y + ty (column vectors (a, b) and (c, d) are the images of
/// the x and y axes).
struct Affine2
{
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// The image of a direction (no translation).
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    /// `this` after `o`: (this * o).Apply(p) == this->Apply(o.Apply(p)).
    constexpr Affine2 operator*(const Affine2& o) const
    {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    /// True when the transform keeps axis-aligned rectangles axis-aligned and unflipped.
    constexpr bool IsAxisAligned() const { return b == 0.0f && c == 0.0f && a > 0.0f && d > 0.0f; }
    Affine2 Inverse() const;

    static constexpr Affine2 Identity() { return {}; }
    static constexpr Affine2 Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2 Scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine2 Rotation(float degrees);
    /// Scale, then rotate (degrees, counter-clockwise), then translate.
    static Affine2 TRS(Vec2 translation, float degrees, Vec2 scale);
};

/// A vertex of textured, coloured triangles: position in screen pixels (bottom-left origin),
/// colour multiplied with the texture, uv in 0..1 (bottom-left origin).
struct Vertex
{
    Vec2 position;
    Color color;
    Vec2 uv;
};

/// Border of a 9-sliced sprite, in pixels of the sprite's texture: the strips that keep their
/// size when the sprite is stretched.
struct SpriteBorder
{
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;

    constexpr bool operator==(const SpriteBorder&) const = default;
    constexpr bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

/// Implemented by components that draw their object in a colour an animator may drive
/// (SpriteRenderer; UI images and texts). The animator's colour track finds it on the target.
class ColorTarget
{
public:
    virtual ~ColorTarget() = default;
    virtual Color AnimatedColor() const = 0;
    virtual void SetAnimatedColor(Color color) = 0;
};

} // namespace engine
