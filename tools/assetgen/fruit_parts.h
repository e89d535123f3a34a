/** @file
 * Pieces shared by the fruit painters: the round body and its shading, gloss, sphere
 * mapping for patterns, leaves, stems and the cute faces.
 *
 * All coordinates are in the fruit's 256-unit design square.
 */
#pragma once

#include "tools/assetgen/canvas.h"

#include <vector>

namespace assetgen
{

constexpr Vec2 FRUIT_CENTER{128, 128};
/// The body's outer edge (outline included): 3 units inside the square for anti-aliasing.
constexpr float BODY_OUTER_RADIUS = 125.0f;
constexpr float BODY_OUTLINE = 7.0f;
constexpr float BODY_RADIUS = BODY_OUTER_RADIUS - BODY_OUTLINE;

struct BodyColors
{
    Color light;   ///< the lit side (top left)
    Color base;    ///< the body's own colour
    Color dark;    ///< the shaded side (bottom right)
    Color outline; ///< the cartoon outline
};

/// The body disc inside the outline; patterns are clipped to it.
Shape BodyShape();
/// Outline, a lit-to-shaded gradient and a soft darker rim.
void PaintShadedBody(Canvas& canvas, const BodyColors& colors);
/// A light band along the lower right edge: light bounced back onto the body.
void PaintReflectedLight(Canvas& canvas, Color light, float strength = 1.0f);
/// The glossy highlight at the top left (drawn after the patterns and the face).
void PaintGloss(Canvas& canvas, float strength = 1.0f);

/// A point of the picture seen as a sphere of `radius` about `center`: its normal (x, y, z,
/// z towards the viewer) and its longitude and latitude in radians.
struct SpherePoint
{
    bool inside = false;
    float x = 0, y = 0, z = 0;
    float lon = 0, lat = 0;
};
SpherePoint OnSphere(Vec2 p, Vec2 center, float radius);

/// A pointed leaf from `base` to `tip`, `width` wide at its widest, with a centre vein.
void PaintLeaf(Canvas& canvas, Vec2 base, Vec2 tip, float width, Color fill, Color outline);
/// A stem along `path`, with a darker outline.
void PaintStem(Canvas& canvas, const std::vector<Vec2>& path, float width, Color fill, Color outline);

enum class Mood
{
    Smile,     ///< dot eyes, small smile
    Grin,      ///< dot eyes, open mouth with tongue
    Happy,     ///< closed arched eyes, open mouth
    Wink,      ///< one eye closed, smile
    Surprised, ///< dot eyes, round open mouth
    Cat,       ///< dot eyes, "w" mouth
    Tongue,    ///< dot eyes, smile with the tongue out
    Sleepy,    ///< closed eyes (down arcs), small smile
};

struct FaceStyle
{
    Vec2 center{128, 140}; ///< between the eyes
    float scale = 1.0f;    ///< 1 = eyes 60 units apart
    Mood mood = Mood::Smile;
    Color ink = Hex(0x3B2326);
    Color blush = Hex(0xFF6F91);
    float blushOpacity = 0.55f;
    bool eyes = true;  ///< false when the painter draws its own
    bool mouth = true; ///< false under a beak or a snout
};
void PaintFace(Canvas& canvas, const FaceStyle& face);

} // namespace assetgen
