/** @file
 * Skin 3: pastel animal faces, from a chick to a lion.
 *
 * The face is the round body; ears, eye bumps and antennae reach into the corners of the
 * square. Matte shading with a soft highlight keeps them apart from the glossy fruit skin.
 */
#include "tools/assetgen/fruit_painter.h"
#include "tools/assetgen/fruit_parts.h"
#include "tools/assetgen/noise.h"

#include <array>
#include <cmath>

namespace assetgen
{
namespace
{

// Paints one animal face per level: the level picks a table row for name and body colours and a
// switch case for the painter. Each painter works from back to front, with parts that stick out
// behind the head first, then the body, then markings clipped to it, then the shared face, and
// last the noses, beaks and mouths the shared face does not supply. A common highlight goes over
// the finished animal. Positions are fixed design units around (128, 128), so the canvas must span
// 256 units.
struct Animal
{
    const char* name;
    BodyColors colors;
};

// Rows are in level order, and the switch in PaintAnimalFruit uses the same index. Moving a row
// without its case would paint one animal in another's colours and give it the wrong name.
const std::array<Animal, FRUIT_LEVEL_COUNT> ANIMALS = {{
    {"chick", {Hex(0xFFF8C4), Hex(0xFFE45C), Hex(0xF0B420), Hex(0x946200)}},
    {"piglet", {Hex(0xFFEAF1), Hex(0xFFBDD1), Hex(0xF0879F), Hex(0x9A3A5A)}},
    {"frog", {Hex(0xDDF8C8), Hex(0x98DE76), Hex(0x58AC42), Hex(0x2A641E)}},
    {"bunny", {Hex(0xF8F3FF), Hex(0xE2D4FF), Hex(0xB49CEC), Hex(0x5A4698)}},
    {"fox", {Hex(0xFFD4A8), Hex(0xFFA054), Hex(0xE66C26), Hex(0x86360E)}},
    {"seal", {Hex(0xE4F5FF), Hex(0xA6DAFF), Hex(0x6AAEE6), Hex(0x285888)}},
    {"panda", {Hex(0xFFFFFF), Hex(0xF6F6FA), Hex(0xCFCFDC), Hex(0x35353F)}},
    {"bear", {Hex(0xE8C4A4), Hex(0xC48C64), Hex(0x8E5C3A), Hex(0x4A2A16)}},
    {"penguin", {Hex(0x6E82C0), Hex(0x34467E), Hex(0x1C2850), Hex(0x0E1430)}},
    {"ladybug", {Hex(0xFFA0A0), Hex(0xFF4D4D), Hex(0xC81C2C), Hex(0x560A12)}},
    {"lion", {Hex(0xFFF2C8), Hex(0xFFD88A), Hex(0xE8AE4C), Hex(0x7A3E0A)}},
}};

const Color INK = Hex(0x33222A);

// The body hides what was painted under it, so ears and antennae that should grow from behind the
// head must come before this call. The frog and the lion build their own heads instead.
void PaintMatteBody(Canvas& canvas, const BodyColors& colors)
{
    PaintShadedBody(canvas, colors);
    PaintReflectedLight(canvas, colors.light, 0.8f);
}

/// A soft highlight instead of the fruit skin's glassy gloss.
void PaintSoftShine(Canvas& canvas, float strength = 1.0f)
{
    // The highlight sits up and to the left of the centre, on the same side as the bright centres
    // of the gradients used for the ears and heads here.
    canvas.Fill(Ellipse(FRUIT_CENTER + Vec2{-50, -62}, 30, 16, -0.6f), Hex(0xFFFFFF, 0.5f * strength), 1.0f,
                14.0f);
    canvas.Fill(Circle(FRUIT_CENTER + Vec2{-80, -26}, 6), Hex(0xFFFFFF, 0.55f * strength), 1.0f, 3.0f);
}

// The outline is a larger disc underneath, of which only the rim stays visible. The same trick, a
// grown shape below the real one, makes the outlines in the painters below.
void PaintRoundEar(Canvas& canvas, Vec2 c, float r, Color outer, Color inner, Color outline)
{
    canvas.Fill(Circle(c, r + BODY_OUTLINE), outline);
    // The gradient's centre is shifted by about 0.42 r, so the far side of the ear is 1.42 r away
    // and the radius of 1.5 r just reaches it; the shade darkens right up to that edge.
    canvas.Fill(Circle(c, r), RadialGradient(c + Vec2{-r * 0.3f, -r * 0.3f}, r * 1.5f,
                                             {{0.0f, Shade(outer, 0.15f)}, {1.0f, Shade(outer, -0.15f)}}));
    canvas.Fill(Circle(c + Vec2{0, r * 0.12f}, r * 0.55f), inner);
}

/// A rounded triangular ear pointing from `base` (on the head) towards `tip`.
void PaintPointedEar(Canvas& canvas, Vec2 base, Vec2 tip, float width, Color outer, Color inner,
                     Color outline, Color tipColor)
{
    // The tip must differ from the base, since their difference gives the ear its direction;
    // `side` is that direction turned by a right angle and spreads the width evenly about the
    // axis.
    const Vec2 axis = Normalize(tip - base);
    const Vec2 side{-axis.y, axis.x};
    // Growing the triangle by 6 units rounds its corners, but it also makes the ear 6 units larger
    // all round, so the tip ends beyond the point passed in.
    const Shape ear = Offset(Polygon({base + side * (width / 2), tip, base - side * (width / 2)}), 6.0f);
    canvas.Fill(Offset(ear, BODY_OUTLINE), outline);
    canvas.Fill(ear, outer);
    // A colour with zero alpha means an ear without a coloured tip, as the piglet passes.
    // Otherwise the last 38% of the way to the tip is recoloured, clipped to the ear.
    if (tipColor.a > 0)
        canvas.FillClipped(HalfPlane(Lerp(base, tip, 0.62f), -axis), ear, tipColor);
    // The inner ear runs from 12% to 78% of the axis and is about half as wide as the ear, which
    // leaves a border of the outer colour on all sides.
    const Vec2 innerBase = Lerp(base, tip, 0.12f);
    canvas.Fill(Offset(Polygon({innerBase + side * (width * 0.26f), Lerp(base, tip, 0.78f),
                                innerBase - side * (width * 0.26f)}),
                       3.0f),
                inner);
}

// Three dots are mirrored to both sides of `c`. `spread` moves both groups outwards; with 0 the
// nearest dots are 10 units from the centre.
void PaintWhiskerDots(Canvas& canvas, Vec2 c, float spread, Color color)
{
    for (float side : {-1.0f, 1.0f})
        for (Vec2 d : {Vec2{10, -4}, Vec2{18, 3}, Vec2{10, 9}})
            canvas.Fill(Circle(c + Vec2{side * (spread + d.x), d.y}, 2.4f), color);
}

void PaintChick(Canvas& canvas, const BodyColors& col)
{
    // Unlike ears, the tuft stands in front of the head, so the body comes first.
    PaintMatteBody(canvas, col);
    // A feather tuft on top.
    PaintLeaf(canvas, {126, 40}, {96, 8}, 24, Hex(0xFFD84A), col.outline);
    PaintLeaf(canvas, {130, 40}, {160, 8}, 24, Hex(0xFFD84A), col.outline);
    // The middle feather comes last and is lighter, so it overlaps the two outer ones.
    PaintLeaf(canvas, {128, 42}, {128, 4}, 26, Hex(0xFFEE80), col.outline);
    // Little wings on the sides.
    for (float side : {-1.0f, 1.0f})
        canvas.FillClipped(Ellipse({128 + side * 104, 176}, 26, 40, side * 0.35f), BodyShape(),
                           WithAlpha(col.dark, 0.7f), 1.0f, 3.0f);
    FaceStyle face;
    face.center = {128, 126};
    face.scale = 1.3f;
    // The beak below takes the mouth's place, so the shared face must not draw one under it.
    face.mouth = false;
    PaintFace(canvas, face);
    // The beak: two orange halves.
    const Vec2 b{128, 158};
    // The dark shape, grown by 4 units, is both the outline and the gap: the upper half ends at 0
    // and the lower one starts at 1, so a thin dark line shows the opening.
    canvas.Fill(Offset(Polygon({b + Vec2{-20, 0}, b + Vec2{0, -12}, b + Vec2{20, 0}, b + Vec2{0, 16}}), 4.0f),
                Hex(0x8A3A00));
    canvas.Fill(Polygon({b + Vec2{-20, 0}, b + Vec2{0, -12}, b + Vec2{20, 0}}), Hex(0xFF9A2A));
    canvas.Fill(Polygon({b + Vec2{-18, 1}, b + Vec2{18, 1}, b + Vec2{0, 16}}), Hex(0xF07010));
}

void PaintPiglet(Canvas& canvas, const BodyColors& col)
{
    for (float side : {-1.0f, 1.0f})
        PaintPointedEar(canvas, {128 + side * 70, 52}, {128 + side * 110, 10}, 60, col.base, Hex(0xF48AA8),
                        col.outline, Color{0, 0, 0, 0});
    // Covers the inner ends of the ears, so they seem to grow from behind the head.
    PaintMatteBody(canvas, col);
    FaceStyle face;
    face.center = {128, 112};
    face.scale = 1.25f;
    face.mouth = false;
    PaintFace(canvas, face);
    const Vec2 snout{128, 162};
    // The darker ellipse is 4 units larger both ways than the pink one on top and remains as its
    // rim.
    canvas.Fill(Ellipse(snout, 34, 24), Hex(0xC45A7A));
    canvas.Fill(Ellipse(snout, 30, 20), LinearGradient(snout + Vec2{0, -20}, snout + Vec2{0, 20},
                                                       {{0.0f, Hex(0xFFB8CC)}, {1.0f, Hex(0xF58CAA)}}));
    for (float side : {-1.0f, 1.0f})
        canvas.Fill(Ellipse(snout + Vec2{side * 10, 1}, 5, 8), Hex(0x9A3A5A));
    // Since y grows downwards, angles between 0 and PI trace the lower half of the ellipse, which
    // gives a smile. Trimming 0.3 from both ends keeps the corners from turning straight up.
    canvas.Fill(Polyline(ArcPoints({128, 190}, 10, 7, 0.3f, PI - 0.3f, 12), 4), INK);
}

void PaintFrog(Canvas& canvas, const BodyColors& col)
{
    const Vec2 le{76, 58}, re{180, 58};
    const float bump = 40;
    // Joining the eye bumps to the body before filling gives one outline round the whole head,
    // with no line where a bump meets the body, and lets one gradient shade it all.
    const Shape head = Union(BodyShape(), Union(Circle(le, bump), Circle(re, bump)));
    canvas.Fill(Offset(head, BODY_OUTLINE), col.outline);
    canvas.Fill(head, RadialGradient(FRUIT_CENTER + Vec2{-40, -50}, 210,
                                     {{0.0f, col.light}, {0.42f, col.base}, {1.0f, col.dark}}));
    // This head skips PaintMatteBody, so the reflected light has to be added here.
    PaintReflectedLight(canvas, col.light, 0.8f);
    // Big eyes on the bumps.
    for (Vec2 e : {le, re})
    {
        canvas.Fill(Circle(e, 27), Hex(0xFFFFFF));
        canvas.Fill(Circle(e + Vec2{2, 3}, 16), INK);
        canvas.Fill(Circle(e + Vec2{7, -3}, 6), Hex(0xFFFFFF));
        canvas.Fill(Circle(e + Vec2{-3, 9}, 2.5f), Hex(0xFFFFFF, 0.9f));
    }
    FaceStyle face;
    face.center = {128, 150};
    face.scale = 1.4f;
    // Eyes and mouth are painted by hand, so the shared face adds only what is left, such as the
    // blush.
    face.eyes = false;
    face.mouth = false;
    PaintFace(canvas, face);
    canvas.Fill(Polyline(ArcPoints({128, 132}, 52, 36, 0.35f, PI - 0.35f, 24), 5.5f), INK);
    for (float side : {-1.0f, 1.0f})
        canvas.Fill(Circle({128 + side * 12, 126}, 3), WithAlpha(col.outline, 0.8f));
}

void PaintBunny(Canvas& canvas, const BodyColors& col)
{
    for (float side : {-1.0f, 1.0f})
    {
        const float tilt = side * 0.72f;
        // The ear's offset and its ellipse turn by the same angle, so the ear points straight away
        // from the centre. It reaches 112 + 44 = 156 units out: upright it would leave the
        // picture, which has 128 above the centre, but tilted about 41 degrees it fits towards the
        // corner.
        const Vec2 c = FRUIT_CENTER + Rotate({0, -112}, tilt);
        canvas.Fill(Ellipse(c, 21 + BODY_OUTLINE, 44 + BODY_OUTLINE, tilt), col.outline);
        canvas.Fill(Ellipse(c, 21, 44, tilt), col.base);
        canvas.Fill(Ellipse(c + Rotate({0, -6}, tilt), 10, 30, tilt), Hex(0xFFB4CC));
    }
    // The ears begin 112 - 44 = 68 units from the centre, well inside the head, and the body
    // covers that part.
    PaintMatteBody(canvas, col);
    FaceStyle face;
    face.center = {128, 136};
    face.scale = 1.3f;
    face.mood = Mood::Cat;
    PaintFace(canvas, face);
    canvas.Fill(Offset(Polygon({{120, 148}, {136, 148}, {128, 156}}), 2.5f), Hex(0xFF7A9E));
}

void PaintFox(Canvas& canvas, const BodyColors& col)
{
    for (float side : {-1.0f, 1.0f})
        PaintPointedEar(canvas, {128 + side * 68, 60}, {128 + side * 110, 8}, 68, col.base, Hex(0xFFE8D0),
                        col.outline, Hex(0x5A2A14));
    PaintMatteBody(canvas, col);
    // White cheeks meeting under the nose.
    const Shape muzzle = Union(Ellipse({84, 184}, 56, 44, 0.25f), Ellipse({172, 184}, 56, 44, -0.25f));
    // Clipping holds the cheeks inside the round body. They come before the face, so the eyes,
    // blush and mouth lie on top of the white.
    canvas.FillClipped(muzzle, BodyShape(), Hex(0xFFF5EA));
    FaceStyle face;
    face.center = {128, 136};
    face.scale = 1.3f;
    face.mood = Mood::Smile;
    face.blush = Hex(0xFF6F6F);
    PaintFace(canvas, face);
    // The nose follows the shared face so that it covers the features beneath it.
    canvas.Fill(Ellipse({128, 150}, 9, 6), INK);
}

void PaintSeal(Canvas& canvas, const BodyColors& col)
{
    PaintMatteBody(canvas, col);
    FaceStyle face;
    face.center = {128, 120};
    face.scale = 1.35f;
    face.mouth = false;
    PaintFace(canvas, face);
    // Pads, whisker dots, nose and mouth all hang on this point, so moving it moves the muzzle as
    // a whole. They follow the face and may overlap it.
    const Vec2 m{128, 164};
    for (float side : {-1.0f, 1.0f})
        canvas.Fill(Ellipse(m + Vec2{side * 18, 0}, 22, 17), Hex(0xF4FBFF));
    PaintWhiskerDots(canvas, m + Vec2{0, 0}, 0, Hex(0x6AAEE6));
    canvas.Fill(Offset(Polygon({m + Vec2{-10, -14}, m + Vec2{10, -14}, m + Vec2{0, -4}}), 4.0f), INK);
    canvas.Fill(Polyline(ArcPoints(m + Vec2{0, 8}, 8, 6, 0.2f, PI - 0.2f, 10), 3.5f), INK);
}

void PaintPanda(Canvas& canvas, const BodyColors& col)
{
    for (float side : {-1.0f, 1.0f})
        PaintRoundEar(canvas, {128 + side * 76, 48}, 32, Hex(0x2E2E38), Hex(0x4A4A58), col.outline);
    PaintMatteBody(canvas, col);
    for (float side : {-1.0f, 1.0f})
    {
        const Vec2 e{128 + side * 38, 130};
        // Each eye is stacked as patch, white, pupil and glint. The tilt and the shift change sign
        // with the side, so the patches mirror each other, while the glint stays on the same side
        // in both eyes.
        canvas.Fill(Ellipse(e + Vec2{side * 4, 2}, 28, 22, side * 0.6f), Hex(0x2E2E38));
        canvas.Fill(Circle(e, 10), Hex(0xFFFFFF));
        canvas.Fill(Circle(e + Vec2{0, 1}, 6.5f), INK);
        canvas.Fill(Circle(e + Vec2{2.5f, -2.5f}, 2.4f), Hex(0xFFFFFF));
    }
    FaceStyle face;
    face.center = {128, 140};
    face.scale = 1.3f;
    // With the eyes left on, the shared face would paint a second pair over the patches.
    face.eyes = false;
    face.mouth = false;
    face.blushOpacity = 0.5f;
    PaintFace(canvas, face);
    canvas.Fill(Ellipse({128, 162}, 12, 8), INK);
    // The two arcs are 14 units apart with a radius of 7, so they meet at x = 128, right under the
    // nose, and form a double curve.
    canvas.Fill(Polyline(ArcPoints({121, 170}, 7, 6, 0.1f, PI - 0.1f, 10), 3.5f), INK);
    canvas.Fill(Polyline(ArcPoints({135, 170}, 7, 6, 0.1f, PI - 0.1f, 10), 3.5f), INK);
}

void PaintBear(Canvas& canvas, const BodyColors& col)
{
    for (float side : {-1.0f, 1.0f})
        PaintRoundEar(canvas, {128 + side * 78, 50}, 32, col.base, Hex(0xE8C4A4), col.outline);
    PaintMatteBody(canvas, col);
    const Vec2 m{128, 168};
    // The muzzle goes under the shared face here, while nose and mouth come after it.
    canvas.Fill(Ellipse(m, 42, 31), LinearGradient(m + Vec2{0, -31}, m + Vec2{0, 31},
                                                   {{0.0f, Hex(0xF8E2CE)}, {1.0f, Hex(0xE6C2A2)}}));
    FaceStyle face;
    face.center = {128, 128};
    face.scale = 1.3f;
    face.mouth = false;
    PaintFace(canvas, face);
    canvas.Fill(Ellipse(m + Vec2{0, -12}, 13, 9), INK);
    canvas.Fill(Circle(m + Vec2{-4, -15}, 3), Hex(0xFFFFFF, 0.7f));
    // This short line joins the nose to the point where the two mouth arcs meet, at m.x.
    canvas.Fill(Segment(m + Vec2{0, -4}, m + Vec2{0, 4}, 3.5f), INK);
    canvas.Fill(Polyline(ArcPoints(m + Vec2{-6, 2}, 6, 6, 0.1f, PI - 0.1f, 10), 3.5f), INK);
    canvas.Fill(Polyline(ArcPoints(m + Vec2{6, 2}, 6, 6, 0.1f, PI - 0.1f, 10), 3.5f), INK);
}

void PaintPenguin(Canvas& canvas, const BodyColors& col)
{
    PaintMatteBody(canvas, col);
    // The circles' tops are at y = 90, but at x = 128 they only reach up to y = 100. That notch
    // gives the white face its heart-shaped top, while the wide ellipse fills the belly.
    const Shape mask =
        Union(Union(Circle({98, 140}, 50), Circle({158, 140}, 50)), Ellipse({128, 180}, 80, 54));
    canvas.FillClipped(mask, BodyShape(),
                       LinearGradient({128, 90}, {128, 240}, {{0.0f, Hex(0xFFFFFF)}, {1.0f, Hex(0xDDE6F5)}}));
    // A tuft of hair.
    canvas.Fill(Polyline(QuadraticCurve({124, 30}, {112, 6}, {138, 8}, 10), 9), col.outline);
    // The same curve again but thinner, so the darker stroke below remains as an outline.
    canvas.Fill(Polyline(QuadraticCurve({124, 30}, {112, 6}, {138, 8}, 10), 5), col.light);
    FaceStyle face;
    face.center = {128, 132};
    face.scale = 1.3f;
    face.mouth = false;
    PaintFace(canvas, face);
    const Vec2 b{128, 156};
    canvas.Fill(Offset(Polygon({b + Vec2{-16, -4}, b + Vec2{16, -4}, b + Vec2{0, 12}}), 4.0f), Hex(0x8A3A00));
    canvas.Fill(Offset(Polygon({b + Vec2{-14, -3}, b + Vec2{14, -3}, b + Vec2{0, 10}}), 2.0f), Hex(0xFFA02A));
}

void PaintLadybug(Canvas& canvas, const BodyColors& col)
{
    for (float side : {-1.0f, 1.0f})
    {
        const std::vector<Vec2> stalk =
            QuadraticCurve({128 + side * 26, 30}, {128 + side * 40, 4}, {128 + side * 78, 10}, 12);
        canvas.Fill(Polyline(stalk, 6), INK);
        // The knob sits on the curve's last point and so follows the stalk if its end is moved.
        canvas.Fill(Circle(stalk.back(), 10), INK);
        canvas.Fill(Circle(stalk.back() + Vec2{-3, -3}, 3.5f), Hex(0xFFFFFF, 0.6f));
    }
    // Hides the roots of the antennae behind the head.
    PaintMatteBody(canvas, col);
    // The head cap and the wing seam above it.
    canvas.FillClipped(Circle({128, -36}, 92), BodyShape(), Hex(0x2A1A22));
    // The cap reaches down to y = -36 + 92 = 56, so these dots at y = 30 lie on it and must be
    // painted after it.
    canvas.Fill(Circle({112, 30}, 6), Hex(0xFFFFFF, 0.85f));
    canvas.Fill(Circle({144, 30}, 6), Hex(0xFFFFFF, 0.85f));
    struct Spot
    {
        float x, y, r;
    };
    // Apart from the one on the centre line, spots come in pairs whose x values add up to 256,
    // which keeps them symmetric. The clip holds each spot inside the body wherever it is placed.
    for (const Spot& sp : {Spot{50, 112, 17}, Spot{206, 112, 17}, Spot{62, 186, 19}, Spot{194, 186, 19},
                           Spot{128, 222, 14}, Spot{92, 80, 12}, Spot{164, 80, 12}})
        canvas.FillClipped(Circle({sp.x, sp.y}, sp.r), BodyShape(), Hex(0x2A1A22));
    FaceStyle face;
    face.center = {128, 140};
    face.scale = 1.3f;
    face.mood = Mood::Grin;
    face.blush = Hex(0xFFC0C0);
    PaintFace(canvas, face);
}

void PaintLion(Canvas& canvas, const BodyColors& col)
{
    // The mane: scallops round the whole head.
    const Color mane = Hex(0xE8892B);
    // The disc fills the middle, and 16 circles around it form the wavy edge. They reach
    // BODY_RADIUS - 22 + 24, so the mane extends 2 units beyond the usual body before its outline.
    Shape scallops = Circle(FRUIT_CENTER, BODY_RADIUS - 14);
    for (int i = 0; i < 16; ++i)
        scallops = Union(scallops, Circle(Polar(FRUIT_CENTER, BODY_RADIUS - 22, i * 2 * PI / 16), 24));
    // One outline round the union leaves no lines between neighbouring scallops.
    canvas.Fill(Offset(scallops, BODY_OUTLINE), col.outline);
    canvas.Fill(scallops, RadialGradient(FRUIT_CENTER + Vec2{-30, -40}, 200,
                                         {{0.0f, Hex(0xFFB45C)}, {0.5f, mane}, {1.0f, Hex(0xB8561A)}}));
    for (int i = 0; i < 16; ++i)
    {
        // Uses the same angles as the scallops, so each strand runs through the middle of one.
        // With its outline the face reaches at most 80 + 5 + 6 = 91 units from the centre, so
        // strands starting at 92 stay clear of it.
        const float a = i * 2 * PI / 16;
        canvas.Fill(Segment(Polar(FRUIT_CENTER, 92, a), Polar(FRUIT_CENTER, 112, a), 4), Hex(0xB8561A, 0.5f));
    }
    // The ears go between mane and face: they lie on the mane, and the face painted next covers
    // their lower edge.
    for (float side : {-1.0f, 1.0f})
        PaintRoundEar(canvas, {128 + side * 58, 62}, 20, col.base, Hex(0xF4B86A), col.outline);
    // A smaller head than the shared body, so the mane stays visible around it, which is why
    // PaintMatteBody is not used.
    const Shape face = Circle(FRUIT_CENTER + Vec2{0, 6}, 80);
    canvas.Fill(Offset(face, 5), col.outline);
    canvas.Fill(face, RadialGradient(FRUIT_CENTER + Vec2{-26, -26}, 140,
                                     {{0.0f, col.light}, {0.45f, col.base}, {1.0f, col.dark}}));
    const Vec2 m{128, 166};
    for (float side : {-1.0f, 1.0f})
        canvas.Fill(Ellipse(m + Vec2{side * 15, 0}, 19, 14), Hex(0xFFF6E2));
    PaintWhiskerDots(canvas, m, 0, Hex(0xC0802A));
    FaceStyle f;
    f.center = {128, 130};
    f.scale = 1.15f;
    f.mouth = false;
    PaintFace(canvas, f);
    // Nose and mouth come after the shared face, whose own mouth is off, and rest on the pale pads
    // at `m`.
    canvas.Fill(Offset(Polygon({m + Vec2{-11, -14}, m + Vec2{11, -14}, m + Vec2{0, -3}}), 4.0f),
                Hex(0x6A3414));
    canvas.Fill(Polyline(ArcPoints(m + Vec2{-6, 4}, 6, 6, 0.1f, PI - 0.1f, 10), 3.5f), INK);
    canvas.Fill(Polyline(ArcPoints(m + Vec2{6, 4}, 6, 6, 0.1f, PI - 0.1f, 10), 3.5f), INK);
}

} // namespace

void PaintAnimalFruit(Canvas& canvas, int level)
{
    // The checked access throws std::out_of_range for a level outside the table, and a negative
    // level becomes a huge index and throws too. It runs before the switch, so the default case
    // never paints a lion for a bad level.
    const Animal& a = ANIMALS.at(size_t(level));
    switch (level)
    {
    case 0:
        PaintChick(canvas, a.colors);
        break;
    case 1:
        PaintPiglet(canvas, a.colors);
        break;
    case 2:
        PaintFrog(canvas, a.colors);
        break;
    case 3:
        PaintBunny(canvas, a.colors);
        break;
    case 4:
        PaintFox(canvas, a.colors);
        break;
    case 5:
        PaintSeal(canvas, a.colors);
        break;
    case 6:
        PaintPanda(canvas, a.colors);
        break;
    case 7:
        PaintBear(canvas, a.colors);
        break;
    case 8:
        PaintPenguin(canvas, a.colors);
        break;
    case 9:
        PaintLadybug(canvas, a.colors);
        break;
    default:
        PaintLion(canvas, a.colors);
        break;
    }
    // Comes last so that it lies over markings and face alike. The dark penguin gets a weaker
    // shine, where the larger spot's alpha falls from 0.5 to 0.3.
    PaintSoftShine(canvas, level == 8 ? 0.6f : 1.0f);
}

Color AnimalFruitColor(int level)
{
    // The lion's base colour is only its pale face; most of what shows around it is mane, so an
    // orange close to the mane stands for the whole picture.
    return level == 10 ? Hex(0xF0A040) : ANIMALS.at(size_t(level)).colors.base;
}

std::string AnimalFruitName(int level)
{
    // Builds a string from the table's literal; an unknown level throws, as it does when painting.
    return ANIMALS.at(size_t(level)).name;
}

} // namespace assetgen
