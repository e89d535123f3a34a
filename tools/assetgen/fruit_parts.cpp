/** @file
 * Shared fruit pieces: body shading, gloss, leaves, stems and faces.
 */
#include "tools/assetgen/fruit_parts.h"

#include <cmath>

namespace assetgen
{

// Builds fruit pictures out of layers: each Fill lands on top of the earlier ones, so the order of
// calls decides what stays visible. Outlines are made this way too, as a larger shape in the
// outline colour under a smaller one. The body is a disc of radius 118 about (128, 128), and the
// shading, the reflected light and the gloss take their positions from it. The canvas is the only
// thing the functions share, so a painter calls the body first, then patterns and face, and the
// gloss last.
Shape BodyShape()
{
    return Circle(FRUIT_CENTER, BODY_RADIUS);
}

void PaintShadedBody(Canvas& canvas, const BodyColors& colors)
{
    // A full disc of radius 125; the body of radius 118 then covers all but a 7-unit ring of it.
    canvas.Fill(Circle(FRUIT_CENTER, BODY_OUTER_RADIUS), colors.outline);
    // The gradient starts up and to the left, at about (87, 81). The farthest body point is about
    // 181 units from there and the gradient's radius is 206.5, so this layer stops near 0.87 of
    // its range and the rim layer below supplies the darkest edge.
    const Vec2 lit = FRUIT_CENTER + Vec2{-0.35f, -0.4f} * BODY_RADIUS;
    canvas.Fill(BodyShape(),
                RadialGradient(lit, BODY_RADIUS * 1.75f,
                               {{0.0f, colors.light}, {0.42f, colors.base}, {1.0f, colors.dark}}));
    // Darker rim: the body turning away from the viewer.
    canvas.Fill(BodyShape(), RadialGradient(FRUIT_CENTER, BODY_RADIUS,
                                            {{0.0f, WithAlpha(colors.dark, 0)},
                                             {0.78f, WithAlpha(colors.dark, 0)},
                                             {1.0f, WithAlpha(colors.dark, 0.55f)}}));
}

void PaintReflectedLight(Canvas& canvas, Color light, float strength)
{
    // The cut-out circle has radius 116 and is shifted about 14 units up and left. At the lower
    // right it ends near 102, leaving a band about 16 units thick; at the upper left it reaches
    // past the body's edge and leaves nothing.
    const Shape band = Subtract(BodyShape(), Circle(FRUIT_CENTER + Vec2{-9, -11}, BODY_RADIUS - 2));
    canvas.FillClipped(band, BodyShape(), WithAlpha(light, 0.55f * strength), 1.0f, 6.0f);
}

void PaintGloss(Canvas& canvas, float strength)
{
    // The crescent is what remains when a circle shifted right and down is cut away. At the upper
    // left that circle ends about 81 units from the centre while the outer edge lies at 106; at
    // the lower right it covers everything, so no crescent is left there.
    const Vec2 c = FRUIT_CENTER;
    // A curved crescent highlight along the upper left edge, and a small round glint.
    const Shape crescent =
        Intersect(Circle(c, BODY_RADIUS - 12), Subtract(Circle(c + Vec2{-4, -4}, BODY_RADIUS - 14),
                                                        Circle(c + Vec2{14, 16}, BODY_RADIUS - 16)));
    // A diagonal cut through the centre, together with the horizontal cut 12 units above it,
    // shortens the crescent to a stretch of the upper left edge.
    const Shape upperLeft = Intersect(crescent, Rotated(HalfPlane(c, {1, 0}), c, -0.78f));
    canvas.Fill(Intersect(upperLeft, HalfPlane(c + Vec2{0, -12}, {0, 1})), Hex(0xFFFFFF, 0.55f * strength),
                1.0f, 7.0f);
    canvas.Fill(Ellipse(c + Vec2{-52, -68}, 24, 14, -0.62f), Hex(0xFFFFFF, 0.9f * strength), 1.0f, 4.0f);
    canvas.Fill(Circle(c + Vec2{-80, -30}, 7.5f), Hex(0xFFFFFF, 0.85f * strength), 1.0f, 2.0f);
}

// Views the sphere straight on: x and y are the offsets divided by the radius, and z follows from
// x² + y² + z² = 1. A point 0.6 of the radius to the right gives z = 0.8, a longitude of about
// 0.64 and latitude 0. As y grows downwards, negative latitudes are the upper half.
SpherePoint OnSphere(Vec2 p, Vec2 center, float radius)
{
    SpherePoint s;
    s.x = (p.x - center.x) / radius;
    s.y = (p.y - center.y) / radius;
    const float r2 = s.x * s.x + s.y * s.y;
    s.inside = r2 < 1.0f;
    // Beyond the disc 1 - r2 is negative; holding it at 0 keeps the square root from giving NaN.
    // The clamp on the latitude does the same for asin.
    s.z = std::sqrt(std::max(0.0f, 1.0f - r2));
    s.lon = std::atan2(s.x, s.z);
    s.lat = std::asin(std::clamp(s.y, -1.0f, 1.0f));
    return s;
}

void PaintLeaf(Canvas& canvas, Vec2 base, Vec2 tip, float width, Color fill, Color outline)
{
    const Vec2 axis = tip - base;
    const Vec2 side = Normalize({-axis.y, axis.x}) * (width * 0.62f);
    const Vec2 mid = Lerp(base, tip, 0.45f);
    std::vector<Vec2> pts = QuadraticCurve(base, mid + side, tip, 20);
    std::vector<Vec2> back = QuadraticCurve(tip, mid - side, base, 20);
    // The return curve begins at the tip and ends at the base, which the first curve already
    // holds, so both are dropped to avoid repeated corners in the polygon.
    pts.insert(pts.end(), back.begin() + 1, back.end() - 1);
    const Shape leaf = Polygon(pts);
    canvas.Fill(Offset(leaf, 4.0f), outline);
    canvas.Fill(leaf, LinearGradient(mid + side, mid - side,
                                     {{0.0f, Shade(fill, 0.25f)}, {1.0f, Shade(fill, -0.15f)}}));
    canvas.Fill(
        Polyline(QuadraticCurve(Lerp(base, tip, 0.08f), mid + side * 0.18f, Lerp(base, tip, 0.82f), 12),
                 3.0f),
        WithAlpha(Shade(fill, -0.35f), 0.8f));
}

void PaintStem(Canvas& canvas, const std::vector<Vec2>& path, float width, Color fill, Color outline)
{
    // The extra 8 units show as a 4-unit outline on each side of the stem.
    canvas.Fill(Polyline(path, width + 8.0f), outline);
    canvas.Fill(Polyline(path, width), fill);
    std::vector<Vec2> shine;
    for (Vec2 p : path)
        shine.push_back(p + Vec2{-width * 0.18f, -width * 0.12f});
    canvas.Fill(Polyline(shine, width * 0.3f), WithAlpha(Shade(fill, 0.45f), 0.7f));
}

namespace
{

void PaintDotEye(Canvas& canvas, Vec2 c, float s, Color ink)
{
    canvas.Fill(Ellipse(c, 10.5f * s, 13.5f * s), ink);
    canvas.Fill(Circle(c + Vec2{3.2f, -5.0f} * s, 4.4f * s), Hex(0xFFFFFF));
    canvas.Fill(Circle(c + Vec2{-3.6f, 5.2f} * s, 2.0f * s), Hex(0xFFFFFF, 0.9f));
}

// Angles grow clockwise on screen because y points down, so PI to 2 PI is the upper half of an
// ellipse and 0 to PI the lower. Each end is trimmed by 0.45 radians. The centre moves 5 units
// against the bulge to keep the lid near the eye's position: at scale 1 an upward arch spans about
// -5 to +0.7 vertically.
void PaintClosedEye(Canvas& canvas, Vec2 c, float s, Color ink, bool archUp)
{
    const float from = archUp ? PI + 0.45f : 0.45f;
    const float to = archUp ? 2 * PI - 0.45f : PI - 0.45f;
    const Vec2 centre = c + Vec2{0, archUp ? 5.0f * s : -5.0f * s};
    canvas.Fill(Polyline(ArcPoints(centre, 11 * s, 10 * s, from, to, 16), 5.5f * s), ink);
}

} // namespace

void PaintFace(Canvas& canvas, const FaceStyle& f)
{
    const float s = f.scale;
    const Vec2 c = f.center;
    const Vec2 left = c + Vec2{-30 * s, 0}, right = c + Vec2{30 * s, 0};
    const Color mouthInside = Hex(0x8C2433);
    const Color tongue = Hex(0xFF7A8C);

    // Cheeks first, so the eyes sit over their edge.
    for (float side : {-1.0f, 1.0f})
        canvas.Fill(Ellipse(c + Vec2{side * 50 * s, 17 * s}, 14 * s, 8.5f * s),
                    WithAlpha(f.blush, f.blushOpacity), 1.0f, 6.0f * s);

    // Without eyes the switch is sent to Smile, whose branch then draws nothing. The mood itself
    // is untouched and still picks the mouth further down.
    switch (f.eyes ? f.mood : Mood::Smile)
    {
    case Mood::Smile:
        if (f.eyes)
        {
            PaintDotEye(canvas, left, s, f.ink);
            PaintDotEye(canvas, right, s, f.ink);
        }
        break;
    case Mood::Happy:
        PaintClosedEye(canvas, left, s, f.ink, true);
        PaintClosedEye(canvas, right, s, f.ink, true);
        break;
    case Mood::Sleepy:
        PaintClosedEye(canvas, left, s, f.ink, false);
        PaintClosedEye(canvas, right, s, f.ink, false);
        break;
    case Mood::Wink:
        PaintDotEye(canvas, left, s, f.ink);
        PaintClosedEye(canvas, right, s, f.ink, true);
        break;
    // Grin, Surprised, Cat and Tongue differ only in the mouth and share open eyes.
    default:
        PaintDotEye(canvas, left, s, f.ink);
        PaintDotEye(canvas, right, s, f.ink);
        break;
    }

    if (!f.mouth)
        return;
    const Vec2 m = c + Vec2{0, 13 * s};
    switch (f.mood)
    {
    case Mood::Grin:
    case Mood::Happy:
    {
        // A "D" on its back: flat top, round bottom, with a tongue.
        std::vector<Vec2> pts = ArcPoints(m + Vec2{0, -2 * s}, 13 * s, 13 * s, 0, PI, 20);
        // The edge that closes the polygon, from the arc's last point to its first, forms the flat
        // top.
        const Shape mouth = Polygon(pts);
        canvas.Fill(Offset(mouth, 2.2f * s), f.ink);
        canvas.Fill(mouth, mouthInside);
        // The tongue circle spans 4 to 22 units below m while the mouth ends at 11, so clipping
        // leaves just its top as a mound on the mouth's floor.
        canvas.FillClipped(Circle(m + Vec2{0, 13 * s}, 9 * s), mouth, tongue);
        break;
    }
    case Mood::Surprised:
        canvas.Fill(Ellipse(m + Vec2{0, 5 * s}, 8.5f * s, 10 * s), f.ink);
        canvas.Fill(Ellipse(m + Vec2{0, 5.5f * s}, 5.8f * s, 7.2f * s), mouthInside);
        break;
    case Mood::Cat:
        // The two arcs have radius 6.5 and centres 6.5 to either side of m, so they meet in the
        // middle and form the "w".
        canvas.Fill(
            Polyline(ArcPoints(m + Vec2{-6.5f * s, 0}, 6.5f * s, 6.5f * s, 0.1f, PI - 0.1f, 12), 4.5f * s),
            f.ink);
        canvas.Fill(
            Polyline(ArcPoints(m + Vec2{6.5f * s, 0}, 6.5f * s, 6.5f * s, 0.1f, PI - 0.1f, 12), 4.5f * s),
            f.ink);
        break;
    // The tongue goes down before the smile line, which then crosses its upper end.
    case Mood::Tongue:
        canvas.Fill(Ellipse(m + Vec2{4 * s, 9 * s}, 6.5f * s, 8 * s), f.ink);
        canvas.Fill(Ellipse(m + Vec2{4 * s, 9 * s}, 4.5f * s, 6 * s), tongue);
        canvas.Fill(Polyline(ArcPoints(m + Vec2{0, -6 * s}, 13 * s, 10 * s, 0.35f, PI - 0.35f, 16), 4.5f * s),
                    f.ink);
        break;
    // Smile, Wink and Sleepy end here with a plain curved line.
    default:
        canvas.Fill(Polyline(ArcPoints(m + Vec2{0, -7 * s}, 12 * s, 10 * s, 0.3f, PI - 0.3f, 16), 4.5f * s),
                    f.ink);
        break;
    }
}

} // namespace assetgen
