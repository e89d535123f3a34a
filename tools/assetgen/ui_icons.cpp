/** @file
 * Icons: white glyphs for buttons, and coloured item icons (coin, cash, star, trophy).
 *
 * Every icon is designed on 128 units.
 */
#include "tools/assetgen/ui_painter.h"

#include <cmath>

namespace assetgen
{
namespace
{

using namespace ui_colors;

// Draws the icons in two stages: small functions build a glyph's silhouette by uniting and
// subtracting simple shapes, then a painter fills that silhouette in layers. GlyphShape picks the
// silhouette and PaintGlyph gives the glyphs one common look, so a new glyph needs only a shape
// and a case. The coloured icons skip GlyphShape and stack their own fills from back to front,
// where order decides what stays visible. Coordinates are on a 128-unit square with y pointing
// down, so angles grow clockwise.
Shape Speaker()
{
    return Offset(Polygon({{24, 50}, {42, 50}, {66, 28}, {66, 100}, {42, 78}, {24, 78}}), 4);
}

// `half` is the reach of the arms from the centre along each axis, so the cross spans twice that:
// 26 units on the muted speaker, 60 on the close icon.
Shape Cross(Vec2 c, float half, float width)
{
    return Union(Segment(c + Vec2{-half, -half}, c + Vec2{half, half}, width),
                 Segment(c + Vec2{-half, half}, c + Vec2{half, -half}, width));
}

Shape MusicNote()
{
    Shape s = Union(Ellipse({44, 92}, 16, 12, -0.35f), Ellipse({92, 80}, 16, 12, -0.35f));
    // Both stems stand 13 units right of their note head's centre, inside its radius of 16, so
    // head and stem join without a gap.
    s = Union(s, Segment({57, 90}, {57, 34}, 8));
    s = Union(s, Segment({105, 78}, {105, 22}, 8));
    // The beam slants from 30 to 18 at its top edge and is deep enough to cover the stem tops at
    // 34 and 22.
    return Union(s, Offset(Polygon({{57, 30}, {105, 18}, {105, 34}, {57, 46}}), 2));
}

Shape Gear()
{
    const Vec2 c{64, 64};
    Shape s = Circle(c, 34);
    // Eight teeth, 45 degrees apart, each turned to face outwards. A tooth reaches from radius 29
    // to 51, so its foot sinks into the disc of radius 34.
    for (int i = 0; i < 8; ++i)
        s = Union(s, RoundedBox(Polar(c, 40, i * PI / 4), 11, 9, 4, i * PI / 4));
    // The hole is cut after the teeth are joined, so that nothing fills it again.
    return Subtract(s, Circle(c, 14));
}

Shape Palette()
{
    // The larger thumb hole is cut here, the four equal paint wells in the loop.
    Shape s = Subtract(Ellipse({64, 66}, 50, 42, -0.15f), Circle({86, 86}, 11));
    for (Vec2 hole : {Vec2{44, 48}, Vec2{66, 36}, Vec2{88, 50}, Vec2{38, 74}})
        s = Subtract(s, Circle(hole, 8));
    return s;
}

Shape RestartArrow()
{
    const Vec2 c{64, 66};
    // The arc runs from -54 to 225 degrees, which leaves an 81 degree gap at the top for the arrow
    // head.
    const float start = -PI * 0.3f;
    const Shape arc = Arc(c, 34, start, PI * 1.25f, 14);
    // The head sits on the arc's start and points back along it (anticlockwise).
    const Vec2 end = Polar(c, 34, start);
    // Unit tangent at the arc's start, pointing towards smaller angles; `out` is the matching
    // radius direction, at right angles to it.
    const Vec2 along{std::sin(start), -std::cos(start)};
    const Vec2 out{std::cos(start), std::sin(start)};
    // The tip lies 22 units ahead and the base 4 units behind the arc's end, so they overlap. The
    // base is 36 wide against a stroke of 14, which makes the head stand out.
    const Shape head = Offset(
        Polygon({end + along * 22.0f, end + out * 18.0f - along * 4.0f, end - out * 18.0f - along * 4.0f}),
        2);
    return Union(arc, head);
}

Shape House()
{
    const Shape roof = Offset(Polygon({{64, 18}, {112, 60}, {16, 60}}), 4);
    const Shape body = RoundedBox({64, 80}, 34, 28, 6);
    // The door reaches down to y 110 while the body ends at 108, so the cut opens through the
    // bottom edge instead of leaving a sliver.
    return Subtract(Union(roof, body), RoundedBox({64, 94}, 10, 16, 4));
}

Shape Camera()
{
    const Shape body = RoundedBox({52, 64}, 34, 28, 10);
    // The narrow end starts at x 86, exactly the body's right edge; the offset of 3 makes the two
    // overlap.
    const Shape lens = Offset(Polygon({{86, 64}, {114, 42}, {114, 86}}), 3);
    return Subtract(Union(body, lens), Offset(Polygon({{44, 50}, {64, 64}, {44, 78}}), 1.5f));
}

Shape ListLines()
{
    // The first bullet gives the unions something to start from, so the loop adds bullets only
    // from the second row on. Rows sit at y 36, 64 and 92.
    Shape s = Circle({28, 36}, 8);
    for (int i = 0; i < 3; ++i)
    {
        const float y = 36 + i * 28.0f;
        if (i > 0)
            s = Union(s, Circle({28, y}, 8));
        s = Union(s, Segment({48, y}, {106, y}, 13));
    }
    return s;
}

Shape Globe()
{
    const Vec2 c{64, 64};
    Shape s = Ring(c, 44, 10);
    s = Union(s, Outline(Ellipse(c, 20, 44), 8));
    s = Union(s, Segment({22, 64}, {106, 64}, 8));
    // The upper and lower parallels lie 22 units from the centre, where a circle of radius 44 is
    // about 38 to each side. Intersecting with that circle trims the stroke ends to its curve.
    s = Union(s, Intersect(Segment({26, 42}, {102, 42}, 7), Circle(c, 44)));
    return Union(s, Intersect(Segment({26, 86}, {102, 86}, 7), Circle(c, 44)));
}

// A mail picture, unrelated to the sound struct of the same name in synth.h. The flap is a
// V-shaped groove cut out of the box, so the background shows through it.
Shape Envelope()
{
    const Shape box = RoundedBox({64, 66}, 46, 34, 8);
    return Subtract(box, Polyline({{22, 40}, {64, 72}, {106, 40}}, 8));
}

Shape ShieldCheck()
{
    // The outline goes clockwise: top point, right shoulder, right side down to the tip, then the
    // left side back up. The polygon closes itself from the left shoulder to the top, so the
    // points must stay in this order.
    std::vector<Vec2> pts = {{64, 14}, {106, 28}};
    for (Vec2 p : CubicCurve({106, 28}, {106, 80}, {84, 104}, {64, 116}, 16))
        pts.push_back(p);
    for (Vec2 p : CubicCurve({64, 116}, {44, 104}, {22, 80}, {22, 28}, 16))
        pts.push_back(p);
    return Subtract(Offset(Polygon(pts), 3), Polyline({{44, 64}, {58, 78}, {86, 48}}, 11));
}

Shape Document()
{
    const Shape page = Offset(Polygon({{30, 14}, {78, 14}, {100, 36}, {100, 114}, {30, 114}}), 3);
    // Cuts the corner away, then the next line puts back a smaller triangle as the folded flap,
    // leaving a gap that reads as the crease.
    Shape s = Subtract(page, Polygon({{76, 12}, {76, 40}, {104, 40}}));
    s = Union(s, Offset(Polygon({{82, 16}, {98, 32}, {82, 32}}), 1));
    for (int i = 0; i < 3; ++i)
        s = Subtract(s, Segment({46, 58 + i * 18.0f}, {84, 58 + i * 18.0f}, 7));
    return s;
}

Shape Lock()
{
    // PI to 2 * PI is the upper half of the circle. The legs continue its ends at x 42 and 86 down
    // to y 62, past the body's top edge at 56.
    const Shape shackle = Arc({64, 52}, 22, PI, 2 * PI, 12);
    const Shape legs = Union(Segment({42, 52}, {42, 62}, 12), Segment({86, 52}, {86, 62}, 12));
    const Shape body = RoundedBox({64, 86}, 38, 30, 10);
    const Shape hole = Union(Circle({64, 80}, 8), Segment({64, 82}, {64, 98}, 7));
    return Subtract(Union(Union(shackle, legs), body), hole);
}

Shape Vibrating()
{
    Shape s = Subtract(RoundedBox({64, 64}, 22, 38, 8), RoundedBox({64, 60}, 14, 26, 3));
    s = Union(s, Circle({64, 94}, 3.5f));
    for (float side : {-1.0f, 1.0f})
    {
        // Zigzags on both sides of the phone; multiplying by `side` mirrors them, so the bends
        // point outwards on each.
        const float x = 64 + side * 34;
        s = Union(s, Polyline({{x, 40}, {x + side * 8, 50}, {x, 60}, {x + side * 8, 70}, {x, 80}}, 6));
    }
    return s;
}

Shape GlyphShape(Glyph g)
{
    switch (g)
    {
    case Glyph::SoundOn:
        // Two sound waves of about 43 degrees to either side of straight right, sharing a centre
        // near the speaker's mouth.
        return Union(Speaker(),
                     Union(Arc({66, 64}, 20, -0.75f, 0.75f, 8), Arc({66, 64}, 38, -0.75f, 0.75f, 8)));
    case Glyph::SoundOff:
        return Union(Speaker(), Cross({96, 64}, 13, 9));
    case Glyph::MusicOn:
        return MusicNote();
    case Glyph::MusicOff:
        // Cuts a band 20 wide through the note. PaintGlyph later lays a slash of width 9 in it,
        // which leaves about 5 units clear on each side.
        return Subtract(MusicNote(), Segment({18, 18}, {110, 110}, 20));
    case Glyph::Vibration:
        return Vibrating();
    case Glyph::Settings:
        return Gear();
    case Glyph::Skin:
        return Palette();
    case Glyph::Close:
        return Cross({64, 64}, 30, 18);
    case Glyph::Restart:
        return RestartArrow();
    case Glyph::Home:
        return House();
    case Glyph::Video:
        return Camera();
    case Glyph::List:
        return ListLines();
    case Glyph::Language:
        return Globe();
    case Glyph::Mail:
        return Envelope();
    case Glyph::Privacy:
        return ShieldCheck();
    case Glyph::Terms:
        return Document();
    case Glyph::Play:
        return Offset(Polygon({{44, 26}, {102, 64}, {44, 102}}), 6);
    case Glyph::Plus:
        return Union(Segment({64, 26}, {64, 102}, 20), Segment({26, 64}, {102, 64}, 20));
    case Glyph::Check:
        return Polyline({{26, 66}, {52, 92}, {102, 36}}, 20);
    case Glyph::Lock:
        return Lock();
    case Glyph::Info:
        return Subtract(Circle({64, 64}, 48), Union(Circle({64, 38}, 8), Segment({64, 58}, {64, 92}, 15)));
    }
    // Reached only by a value without a case, which then shows as a plain disc.
    return Circle({64, 64}, 40);
}

} // namespace

void PaintGlyph(Canvas& canvas, Glyph glyph)
{
    const Shape s = GlyphShape(glyph);
    // Shadow, dark rim and white body come from one silhouette, in this order. The grown copies
    // must go first, because only the part that sticks out beyond the body should be seen.
    canvas.Fill(Translated(Offset(s, 2), {0, 5}), SHADOW, 0.35f, 6.0f);
    canvas.Fill(Offset(s, 3.5f), INK, 0.35f);
    canvas.Fill(s, LinearGradient({0, 16}, {0, 112}, {{0.0f, Hex(0xFFFFFF)}, {1.0f, Hex(0xEAE4F4)}}));
    // The slash is filled on its own after the body, so it gets neither rim nor shadow and the gap
    // around it stays open.
    if (glyph == Glyph::MusicOff)
        canvas.Fill(Segment({24, 24}, {104, 104}, 9), Hex(0xFFFFFF));
}

// Stacks discs of shrinking radius from the dark rim inwards. The bright face is moved up by 3, so
// at the bottom it ends at y 113 while the disc below it ends at 117; those 4 units show as the
// coin's thick edge.
void PaintCoin(Canvas& canvas)
{
    const Vec2 c{64, 64};
    canvas.Fill(Circle(c + Vec2{0, 4}, 58), SHADOW, 0.3f, 6.0f);
    canvas.Fill(Circle(c, 58), Hex(0x8A4E00));
    canvas.Fill(Circle(c, 53), Hex(0xE89A10));
    canvas.Fill(
        Circle(c + Vec2{0, -3}, 52),
        RadialGradient(c + Vec2{-18, -22}, 80, {{0.0f, Hex(0xFFF2A0)}, {0.5f, GOLD}, {1.0f, Hex(0xF0A018)}}));
    canvas.Fill(Ring(c + Vec2{0, -3}, 40, 5), Hex(0xD98A0A, 0.8f));
    const Shape star = Offset(Star(c + Vec2{0, -3}, 26, 12, 5), 2);
    // A dark copy 3 units lower, drawn first, makes the star look raised.
    canvas.Fill(Translated(star, {0, 3}), Hex(0xB86E00));
    canvas.Fill(star, LinearGradient({0, 36}, {0, 90}, {{0.0f, Hex(0xFFF6C0)}, {1.0f, Hex(0xFFD24A)}}));
    canvas.Fill(Ellipse(c + Vec2{-24, -30}, 12, 6, -0.7f), Hex(0xFFFFFF, 0.8f));
}

namespace
{

// Draws the sign around `c` from coordinates laid out for a size of 64 and scaled by `s`, stroke
// widths included. At size 52 the scale is 0.8125 and the upright bar is 58.5 units long.
void PaintDollarSign(Canvas& canvas, Vec2 c, float size, Color color)
{
    const float s = size / 64;
    // Three curves, each starting where the last one ended, joined into one line so that the S has
    // no breaks.
    std::vector<Vec2> path;
    for (Vec2 p : CubicCurve({c.x + 18 * s, c.y - 16 * s}, {c.x + 10 * s, c.y - 30 * s},
                             {c.x - 26 * s, c.y - 28 * s}, {c.x - 20 * s, c.y - 10 * s}, 16))
        path.push_back(p);
    for (Vec2 p : CubicCurve({c.x - 20 * s, c.y - 10 * s}, {c.x - 14 * s, c.y + 4 * s},
                             {c.x + 22 * s, c.y - 2 * s}, {c.x + 20 * s, c.y + 14 * s}, 16))
        path.push_back(p);
    for (Vec2 p : CubicCurve({c.x + 20 * s, c.y + 14 * s}, {c.x + 18 * s, c.y + 30 * s},
                             {c.x - 14 * s, c.y + 30 * s}, {c.x - 20 * s, c.y + 16 * s}, 16))
        path.push_back(p);
    const Shape sign = Union(Polyline(path, 9 * s), Segment({c.x, c.y - 36 * s}, {c.x, c.y + 36 * s}, 8 * s));
    canvas.Fill(sign, color);
}

} // namespace

void PaintCash(Canvas& canvas)
{
    // Two banknotes, the back one turned.
    for (int i = 0; i < 2; ++i)
    {
        // The first pass paints the back note, tilted more and placed higher; the second covers
        // part of it.
        const float turn = i == 0 ? -0.32f : -0.08f;
        const Vec2 c = i == 0 ? Vec2{60, 58} : Vec2{66, 70};
        canvas.Fill(RoundedBox(c + Vec2{0, 4}, 52, 30, 8, turn), SHADOW, 0.25f, 5.0f);
        canvas.Fill(RoundedBox(c, 52, 30, 8, turn), Hex(0x1E6E32));
        canvas.Fill(
            RoundedBox(c, 47, 25, 6, turn),
            LinearGradient(c - Vec2{0, 25}, c + Vec2{0, 25}, {{0.0f, Hex(0x9CEB7A)}, {1.0f, Hex(0x4CBF4A)}}));
        canvas.Fill(Outline(RoundedBox(c, 40, 18, 4, turn), 2.5f), Hex(0x2E8C3A, 0.7f));
        canvas.Fill(Ellipse(c, 15, 15), Hex(0xD9FFC8));
        // Only the front note needs the sign: it spans roughly y 40 to 100 and hides the centre of
        // the back one at y 58.
        if (i == 1)
            PaintDollarSign(canvas, c, 24, Hex(0x1E6E32));
    }
}

// Layered like PaintCoin, with the same radii and offsets, so the two coins match in size and
// thickness. A change to one outline needs the same change in the other.
void PaintDollarCoin(Canvas& canvas)
{
    const Vec2 c{64, 64};
    canvas.Fill(Circle(c + Vec2{0, 4}, 58), SHADOW, 0.3f, 6.0f);
    canvas.Fill(Circle(c, 58), Hex(0x155C28));
    canvas.Fill(Circle(c, 53), Hex(0x2E9A44));
    canvas.Fill(Circle(c + Vec2{0, -3}, 52),
                RadialGradient(c + Vec2{-18, -22}, 80,
                               {{0.0f, Hex(0xC8FFB0)}, {0.5f, Hex(0x5CD45A)}, {1.0f, Hex(0x2E9A44)}}));
    canvas.Fill(Ring(c + Vec2{0, -3}, 40, 5), Hex(0x2E8C3A, 0.8f));
    // The dark sign sits 3 units below the pale one drawn over it, which gives the raised look.
    PaintDollarSign(canvas, c + Vec2{0, -1}, 52, Hex(0x1A6A2E));
    PaintDollarSign(canvas, c + Vec2{0, -4}, 52, Hex(0xF4FFEE));
    canvas.Fill(Ellipse(c + Vec2{-24, -30}, 12, 6, -0.7f), Hex(0xFFFFFF, 0.8f));
}

void PaintStarIcon(Canvas& canvas, bool filled)
{
    const Vec2 c{64, 68};
    const Shape star = Offset(Star(c, 52, 24, 5), 5);
    // The empty star is two translucent layers without shadow or rim, so it reads as a hollow
    // place. It shares the filled star's outline, so the pictures can be swapped in place.
    if (!filled)
    {
        canvas.Fill(star, Hex(0x5A4A78, 0.55f));
        canvas.Fill(Offset(Star(c, 44, 20, 5), 3), Hex(0x3A2E52, 0.45f));
        return;
    }
    canvas.Fill(Translated(star, {0, 4}), SHADOW, 0.3f, 6.0f);
    canvas.Fill(Offset(star, 4), Hex(0x9A5A00));
    canvas.Fill(star, LinearGradient({0, 16}, {0, 120},
                                     {{0.0f, Hex(0xFFF08A)}, {0.55f, GOLD}, {1.0f, Hex(0xF39A10)}}));
    canvas.Fill(Offset(Star(c + Vec2{0, -4}, 30, 14, 5), 2), Hex(0xFFFFFF, 0.3f));
    canvas.Fill(Ellipse(c + Vec2{-14, -22}, 9, 5, -0.6f), Hex(0xFFFFFF, 0.85f));
}

void PaintTrophy(Canvas& canvas)
{
    // The handles are rings centred on the cup's upper corners; their inner halves merge into the
    // cup and only the outer halves show.
    const Shape cup = Union(Offset(Polygon({{30, 20}, {98, 20}, {90, 62}, {64, 78}, {38, 62}}), 6),
                            Union(Ring({30, 42}, 16, 8), Ring({98, 42}, 16, 8)));
    const Shape stand = Union(RoundedBox({64, 88}, 8, 12, 3), RoundedBox({64, 106}, 28, 10, 5));
    // Cup and stand are united before filling, so the shadow, the rim and the gradient run over
    // one silhouette with no seams where the parts meet.
    const Shape all = Union(cup, stand);
    canvas.Fill(Translated(all, {0, 4}), SHADOW, 0.3f, 6.0f);
    canvas.Fill(Offset(all, 4), Hex(0x8A4E00));
    canvas.Fill(
        all, LinearGradient({20, 0}, {108, 0}, {{0.0f, Hex(0xFFF09A)}, {0.5f, GOLD}, {1.0f, Hex(0xE8900E)}}));
    canvas.Fill(Offset(Star({64, 42}, 14, 6, 5), 1), Hex(0xFFFFFF, 0.7f));
    canvas.Fill(Ellipse({44, 32}, 6, 10, 0.2f), Hex(0xFFFFFF, 0.6f));
}

} // namespace assetgen
