/** @file
 * Skin 0: glossy cartoon fruit with cute faces, from a cherry to a watermelon.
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

// Paints one fruit for a level number, and gives that fruit's base colour and name, all looked up
// in one table indexed by level. PaintCartoonFruit lays down the shaded body, then the peel
// pattern, reflected light, face, gloss and finally the stem or leaves, so each layer covers the
// ones before it. Peel patterns are clipped to the body silhouette, and the larger ones treat it
// as a sphere, turning canvas points into longitude and latitude so the pattern bunches up towards
// the rim. Scattered details use random generators with fixed seeds. The table order and the two
// switches in PaintCartoonFruit must agree.
struct CartoonFruit
{
    const char* name;
    BodyColors colors;
    Mood mood;
};

// The position in this table is the level number. Moving an entry without moving its cases in
// PaintCartoonFruit would give a fruit another one's peel and stem, and the special treatment of
// level 8 would land on the wrong body.
const std::array<CartoonFruit, FRUIT_LEVEL_COUNT> FRUITS = {{
    {"cherry", {Hex(0xFF7D8E), Hex(0xE3243F), Hex(0x9C0F2A), Hex(0x5E0A1C)}, Mood::Smile},
    {"strawberry", {Hex(0xFFA3B5), Hex(0xFF4F74), Hex(0xD0234D), Hex(0x7C1231)}, Mood::Grin},
    {"grape", {Hex(0xD9B3FF), Hex(0x9D5CE0), Hex(0x5E2A9E), Hex(0x351566)}, Mood::Happy},
    {"orange", {Hex(0xFFD08A), Hex(0xFF8E1C), Hex(0xE65A0A), Hex(0x8A3406)}, Mood::Grin},
    {"lemon", {Hex(0xFFF9C2), Hex(0xFFE236), Hex(0xE3B100), Hex(0x8A6500)}, Mood::Wink},
    {"apple", {Hex(0xE3FAB0), Hex(0x8CD44A), Hex(0x4C9A27), Hex(0x2B5C16)}, Mood::Tongue},
    {"peach", {Hex(0xFFEBDD), Hex(0xFFB49E), Hex(0xF0786B), Hex(0xA3453B)}, Mood::Cat},
    {"pineapple", {Hex(0xFFEC9A), Hex(0xFFCB3A), Hex(0xDC9608), Hex(0x7A4A00)}, Mood::Happy},
    {"coconut", {Hex(0xC99A72), Hex(0x8F5B3C), Hex(0x5A3420), Hex(0x351D10)}, Mood::Surprised},
    {"melon", {Hex(0xCBF5E4), Hex(0x6FD6B0), Hex(0x2F9E7E), Hex(0x17574A)}, Mood::Sleepy},
    {"watermelon", {Hex(0xA8EE86), Hex(0x46B846), Hex(0x23782C), Hex(0x12431A)}, Mood::Grin},
}};

const Color LEAF_GREEN = Hex(0x5CC13B);
const Color LEAF_OUTLINE = Hex(0x1F5A17);
const Color STEM_BROWN = Hex(0x8A5A2B);
const Color STEM_OUTLINE = Hex(0x3E2410);

/// 1 away from the face, falling to 0 over it: busy patterns step back so the face reads.
float FaceClearance(Vec2 p)
{
    // Scales the offset so the face area becomes a circle. The result is 0 up to 0.75, which is
    // 61.5 sideways or 33 up and down from (128, 150), and reaches 1 at 1.15, about 94 or 51 away.
    const Vec2 q{(p.x - 128) / 82, (p.y - 150) / 44};
    return Smoothstep(0.75f, 1.15f, Length(q));
}

/// Tiny darker dimples all over a citrus peel.
void PaintPores(Canvas& canvas, Color color, uint32_t seed, int count)
{
    Rng rng(seed);
    const Shape body = BodyShape();
    for (int i = 0; i < count; ++i)
    {
        // The square root spreads the pores evenly by area; a plain uniform radius would crowd
        // them at the centre. The angle is drawn before the radius, and changing the order or
        // number of draws moves all later pores.
        const float a = rng.Range(0, 2 * PI), r = std::sqrt(rng.Unit()) * (BODY_RADIUS - 6);
        const Vec2 p = Polar(FRUIT_CENTER, r, a);
        // Pores shrink towards the rim, down to nearly 0.55 of their size, as if seen at a slant
        // on a ball.
        const float size = rng.Range(1.6f, 2.8f) * (1.0f - 0.45f * r / BODY_RADIUS);
        canvas.FillClipped(Circle(p, size), body, WithAlpha(color, 0.28f));
    }
}

/// A star-shaped green calyx seen from above, centred at `c`.
void PaintCalyx(Canvas& canvas, Vec2 c, float radius, int points, Color fill, Color outline)
{
    std::vector<Vec2> pts;
    // Even vertices are tips and odd ones are notches at 0.38 of the radius. Six points give 12
    // vertices, 30 degrees apart, and the extra 0.25 radians turns the star so that no tip points
    // straight up.
    for (int i = 0; i < points * 2; ++i)
    {
        const float a = -PI / 2 + i * PI / points + 0.25f;
        const float r = i % 2 == 0 ? radius : radius * 0.38f;
        pts.push_back(Polar(c, r, a) * 1.0f + Vec2{0, (i % 2 == 0 ? 0.0f : 0.0f)});
    }
    // Flatten vertically: a calyx lying on top of a round fruit.
    for (Vec2& p : pts)
        p.y = c.y + (p.y - c.y) * 0.55f;
    // Growing the polygon by 3 rounds its sharp tips. This must follow the flattening, or the
    // rounding would be squashed too.
    const Shape star = Offset(Polygon(pts), 3.0f);
    // The outline is the same star grown by 4 more and painted first, so only a rim of it stays
    // visible around the green fill.
    canvas.Fill(Offset(star, 4.0f), outline);
    canvas.Fill(star, LinearGradient(c + Vec2{0, -radius * 0.5f}, c + Vec2{0, radius * 0.5f},
                                     {{0.0f, Shade(fill, 0.2f)}, {1.0f, Shade(fill, -0.2f)}}));
}

void TopCherry(Canvas& canvas)
{
    // A dimple where the stem goes in, then the stem arching up to the right with a leaf.
    canvas.Fill(Polyline(ArcPoints({128, 18}, 16, 7, 0.2f, PI - 0.2f, 12), 4),
                WithAlpha(Hex(0x7A0A20), 0.6f));
    PaintLeaf(canvas, {162, 14}, {222, 36}, 30, LEAF_GREEN, LEAF_OUTLINE);
    // Painted after the leaf so the stem covers the place where the leaf joins it.
    PaintStem(canvas, QuadraticCurve({128, 30}, {136, 2}, {176, 8}, 16), 9, Hex(0x7CA83A), LEAF_OUTLINE);
}

void PaintStrawberry(Canvas& canvas)
{
    const Shape body = BodyShape();
    const Shape face = Ellipse({128, 150}, 80, 46);
    for (int row = 0; row < 9; ++row)
    {
        for (int col = 0; col < 9; ++col)
        {
            // Odd rows move right by 11.75, half the column spacing, which staggers the seeds. The
            // grid is larger than the fruit, and the tests below drop what doesn't fit.
            const Vec2 p{34.0f + col * 23.5f + (row % 2) * 11.75f, 40.0f + row * 23.0f};
            // A shape returns a negative distance inside itself, so this skips seeds whose centre
            // lies under the face.
            if (face(p) < 0)
                continue;
            const SpherePoint s = OnSphere(p, FRUIT_CENTER, BODY_RADIUS);
            // Drops seeds off the sphere or so close to the rim that they would be seen nearly
            // edge-on.
            if (!s.inside || s.z < 0.25f)
                continue;
            // Scales a seed by how much the surface faces the viewer: full size at z = 1, about
            // 0.66 at the cut-off of z = 0.25.
            const float k = 0.55f + 0.45f * s.z;
            // The tilt is zero on the vertical midline and grows with the sideways distance, so
            // the seeds fan out with the curve of the body.
            const Shape seed = Ellipse(p, 3.2f * k, 5.0f * k, std::atan2(s.x, 1.0f) * 0.6f);
            // A wider dark copy goes underneath first and leaves a soft socket around the pale
            // seed.
            canvas.FillClipped(Offset(seed, 1.5f), body, WithAlpha(Hex(0xA0173A), 0.5f));
            canvas.FillClipped(seed, body, Hex(0xFFE27A));
        }
    }
}

void TopStrawberry(Canvas& canvas)
{
    PaintCalyx(canvas, {128, 30}, 60, 6, LEAF_GREEN, LEAF_OUTLINE);
    PaintStem(canvas, {{128, 28}, {131, 10}}, 9, Hex(0x6FB33A), LEAF_OUTLINE);
}

void PaintGrape(Canvas& canvas)
{
    // Waxy bloom: a few faint lighter spots.
    Rng rng(41);
    for (int i = 0; i < 14; ++i)
    {
        const Vec2 p = Polar(FRUIT_CENTER, std::sqrt(rng.Unit()) * 90, rng.Range(0, 2 * PI));
        // A spot centred 90 out with a radius of 14 reaches 104 from the centre, so the clip is
        // what stops it spilling past the rim.
        canvas.FillClipped(Circle(p, rng.Range(6, 14)), BodyShape(), Hex(0xE9D5FF, 0.12f), 1.0f, 8.0f);
    }
}

void TopGrape(Canvas& canvas)
{
    PaintLeaf(canvas, {136, 16}, {76, 6}, 34, Hex(0x7BCB45), LEAF_OUTLINE);
    PaintStem(canvas, QuadraticCurve({128, 26}, {124, 8}, {140, 2}, 10), 9, STEM_BROWN, STEM_OUTLINE);
}

void PaintOrange(Canvas& canvas)
{
    PaintPores(canvas, Hex(0xC24E00), 303, 240);
}

void TopOrange(Canvas& canvas)
{
    PaintCalyx(canvas, {128, 20}, 20, 5, Hex(0x4FA83A), LEAF_OUTLINE);
    PaintLeaf(canvas, {138, 18}, {196, 10}, 30, LEAF_GREEN, LEAF_OUTLINE);
}

void PaintLemon(Canvas& canvas)
{
    PaintPores(canvas, Hex(0xB08A00), 404, 220);
}

void TopLemon(Canvas& canvas)
{
    PaintLeaf(canvas, {124, 16}, {64, 12}, 28, LEAF_GREEN, LEAF_OUTLINE);
    PaintLeaf(canvas, {132, 16}, {186, 2}, 24, Hex(0x74CF4A), LEAF_OUTLINE);
    PaintStem(canvas, {{128, 24}, {128, 10}}, 8, Hex(0x6E9A35), LEAF_OUTLINE);
}

void PaintApple(Canvas& canvas)
{
    // A warm blush on the sunny side.
    canvas.FillClipped(Circle({200, 170}, 70), BodyShape(), Hex(0xFFD24A, 0.35f), 1.0f, 60.0f);
}

void TopApple(Canvas& canvas)
{
    canvas.Fill(Polyline(ArcPoints({128, 16}, 22, 9, 0.15f, PI - 0.15f, 14), 4.5f),
                WithAlpha(Hex(0x2B5C16), 0.55f));
    PaintLeaf(canvas, {134, 18}, {192, 4}, 34, Hex(0x6CC43F), LEAF_OUTLINE);
    PaintStem(canvas, QuadraticCurve({128, 30}, {122, 12}, {116, 2}, 10), 10, STEM_BROWN, STEM_OUTLINE);
}

void PaintPeach(Canvas& canvas)
{
    // Sunny yellow on the left, the seam curving down the right.
    canvas.FillClipped(Circle({60, 150}, 80), BodyShape(), Hex(0xFFE08A, 0.45f), 1.0f, 70.0f);
    canvas.FillClipped(Polyline(CubicCurve({132, 14}, {188, 40}, {200, 110}, {182, 170}, 24), 5), BodyShape(),
                       WithAlpha(Hex(0xD95A55), 0.55f), 1.0f, 3.0f);
}

void TopPeach(Canvas& canvas)
{
    PaintLeaf(canvas, {130, 16}, {78, 8}, 32, LEAF_GREEN, LEAF_OUTLINE);
    PaintLeaf(canvas, {134, 16}, {182, 0}, 28, Hex(0x76D04B), LEAF_OUTLINE);
}

void PaintPineapple(Canvas& canvas)
{
    const Shape body = BodyShape();
    // A diamond lattice that wraps round the body, with a darker pip in each cell.
    const Color line = Hex(0xB46A00);
    // The body is both shape and clip: the whole silhouette is filled, and the paint function
    // decides the opacity at each point, staying transparent between the lines.
    canvas.FillClipped(body, body,
                       Paint(
                           [=](Vec2 p)
                           {
                               const SpherePoint s = OnSphere(p, FRUIT_CENTER, BODY_RADIUS);
                               const float u = s.lon * 3.2f, v = s.lat * 3.2f;
                               // The sines are zero wherever u + v or u - v is a multiple of pi,
                               // which gives two families of diagonal lines. The factor 3.2 sets
                               // their density.
                               const float a = std::fabs(std::sin(u + v) * 1.0f),
                                           b = std::fabs(std::sin(u - v));
                               const float width = 0.16f;
                               // Opacity peaks where a sine is zero and is gone at 0.16. Taking
                               // the maximum rather than the sum keeps crossings no darker than a
                               // single line.
                               const float edge =
                                   std::max(Smoothstep(width, 0.0f, a), Smoothstep(width, 0.0f, b));
                               return WithAlpha(line, 0.75f * edge);
                           }));
    for (int i = -4; i <= 4; ++i)
    {
        for (int j = -4; j <= 4; ++j)
        {
            // Cell centres sit where both lattice lines are half-way: u+v = (i+0.5)pi, u-v = (j+0.5)pi.
            const float u = (i + j + 1) * PI / 2, v = (i - j) * PI / 2;
            const float lon = u / 3.2f, lat = v / 3.2f;
            // Rejects cells on the back of the sphere. The z test alone isn't enough: i = 4, j =
            // -1 gives longitude 1.96 and latitude 2.45, whose cosines are both negative and
            // multiply to about +0.30.
            if (std::fabs(lon) > 1.45f || std::fabs(lat) > 1.45f)
                continue;
            const Vec2 p{FRUIT_CENTER.x + BODY_RADIUS * std::sin(lon) * std::cos(lat),
                         FRUIT_CENTER.y + BODY_RADIUS * std::sin(lat)};
            // Depth towards the viewer. It drops pips near the rim and scales the rest: at z = 0.5
            // the V is 6 wide instead of 12, with a stroke of 1.6.
            const float z = std::cos(lon) * std::cos(lat);
            if (z < 0.2f)
                continue;
            canvas.FillClipped(
                Polyline({p + Vec2{-6, -3} * z, p + Vec2{0, 3} * z, p + Vec2{6, -3} * z}, 3.2f * z), body,
                Hex(0x9A5200, 0.6f));
        }
    }
}

void TopPineapple(Canvas& canvas)
{
    // The crown: spiky leaves fanning out over the top.
    const Color crown = Hex(0x4DBA3A);
    struct Spike
    {
        float angle, length, width;
    };
    // Listed from the outside in, so the upright leaf is painted last and overlaps its neighbours.
    // It is shorter because it points straight up: from y = 50 its tip reaches y = 2.
    for (const Spike& sp : {Spike{-1.25f, 54, 28}, Spike{1.25f, 54, 28}, Spike{-0.62f, 54, 30},
                            Spike{0.62f, 54, 30}, Spike{0.0f, 48, 32}})
    {
        const Vec2 base{128, 50};
        const Vec2 tip = base + Rotate({0, -sp.length}, sp.angle);
        // The exact comparison with zero works because the angle is a literal from the list; it
        // picks out the middle leaf for a lighter green.
        PaintLeaf(canvas, base, tip, sp.width, sp.angle == 0 ? Shade(crown, 0.1f) : crown, LEAF_OUTLINE);
    }
}

void PaintCoconut(Canvas& canvas)
{
    // Hairy husk: short fibres that follow the body's curve.
    Rng rng(808);
    const Shape body = BodyShape();
    for (int i = 0; i < 260; ++i)
    {
        const float a = rng.Range(0, 2 * PI), r = std::sqrt(rng.Unit()) * (BODY_RADIUS - 4);
        const Vec2 p = Polar(FRUIT_CENTER, r, a);
        // The outward direction turned by a quarter circle runs along the rim, and up to 0.5
        // radians of jitter roughens it. The 0.01 nudge gives a fibre landing exactly on the
        // centre a direction, since a zero vector has none.
        const Vec2 dir =
            Rotate(Normalize(p - FRUIT_CENTER + Vec2{0.01f, 0}), PI / 2 + rng.Range(-0.5f, 0.5f));
        const float len = rng.Range(6, 14);
        const Color c = rng.Unit() < 0.5f ? Hex(0x4A2A17, 0.45f) : Hex(0xD6A77D, 0.35f);
        // Half the length goes to each side, so the fibre is centred on its random point; the clip
        // trims ends that cross the rim.
        canvas.FillClipped(Segment(p - dir * (len / 2), p + dir * (len / 2), 2.2f), body, c);
    }
}

void TopCoconut(Canvas& canvas)
{
    // A young sprout on top.
    PaintLeaf(canvas, {128, 24}, {88, 6}, 26, LEAF_GREEN, LEAF_OUTLINE);
    PaintLeaf(canvas, {128, 24}, {170, 4}, 28, Hex(0x74CF4A), LEAF_OUTLINE);
    PaintStem(canvas, {{128, 34}, {128, 18}}, 8, Hex(0x6E9A35), LEAF_OUTLINE);
}

/// A net of pale ridges (cell edges of a jittered grid) wrapped round the body.
void PaintMelonNet(Canvas& canvas, Color ridge)
{
    const Shape body = BodyShape();
    canvas.FillClipped(body, body,
                       Paint(
                           [=](Vec2 p)
                           {
                               const SpherePoint s = OnSphere(p, FRUIT_CENTER, BODY_RADIUS);
                               // One grid cell spans 1/3.3, about 0.3 radians, so a larger factor
                               // makes a finer net.
                               const Vec2 q{s.lon * 3.3f, s.lat * 3.3f};
                               // Floor is needed because longitude and latitude go negative: -0.5
                               // belongs to cell -1, while a plain cast would put it in cell 0 and
                               // make that cell twice as wide.
                               const int ix = int(std::floor(q.x)), iy = int(std::floor(q.y));
                               // Nearest and second-nearest distances to a site. The start value 9
                               // is beyond any distance possible within the 3 by 3 neighbourhood,
                               // so both are replaced.
                               float f1 = 9, f2 = 9;
                               for (int dy = -1; dy <= 1; ++dy)
                               {
                                   for (int dx = -1; dx <= 1; ++dx)
                                   {
                                       // Hashing the cell's own coordinates gives the same site
                                       // whichever point asks, so the net joins up across cell
                                       // borders.
                                       const uint32_t h = Hash2(ix + dx, iy + dy, 77);
                                       // Two bytes of the hash place the site between 0.2 and 0.8
                                       // of the cell on each axis, which keeps neighbouring sites
                                       // from touching.
                                       const Vec2 site{ix + dx + 0.2f + 0.6f * float(h & 0xFF) / 255.0f,
                                                       iy + dy + 0.2f +
                                                           0.6f * float((h >> 8) & 0xFF) / 255.0f};
                                       const float d = Length(q - site);
                                       if (d < f1)
                                       {
                                           // The old nearest becomes second before it is
                                           // overwritten. Distances 0.7, 0.4, 0.5 end as f1 = 0.4
                                           // and f2 = 0.5.
                                           f2 = f1;
                                           f1 = d;
                                       }
                                       else if (d < f2)
                                       {
                                           f2 = d;
                                       }
                                   }
                               }
                               // The two distances are equal on the border between cells, so a
                               // small difference marks a ridge: full up to 0.03, gone at 0.1.
                               const float edge = Smoothstep(0.1f, 0.03f, f2 - f1);
                               // Ridges fade to 40 percent of their strength as z falls to 0 at
                               // the rim, and vanish entirely over the middle of the face.
                               return WithAlpha(ridge, 0.8f * edge * (0.4f + 0.6f * s.z) * FaceClearance(p));
                           }));
}

void PaintMelon(Canvas& canvas)
{
    PaintMelonNet(canvas, Hex(0xF0FFF6));
}

void TopMelon(Canvas& canvas)
{
    // A T-shaped stem.
    PaintStem(canvas, {{128, 30}, {128, 8}}, 10, Hex(0x8DB84A), Hex(0x2F4F17));
    PaintStem(canvas, {{112, 10}, {144, 6}}, 8, Hex(0x8DB84A), Hex(0x2F4F17));
}

void PaintWatermelon(Canvas& canvas)
{
    const Shape body = BodyShape();
    const Color stripe = Hex(0x17602A);
    canvas.FillClipped(body, body,
                       Paint(
                           [=](Vec2 p)
                           {
                               const SpherePoint s = OnSphere(p, FRUIT_CENTER, BODY_RADIUS);
                               // Zigzag stripes from pole to pole.
                               const float wobble = 0.09f * std::sin(s.lat * 16.0f) +
                                                    0.05f * (ValueNoise({s.lat * 5, s.lon * 2}, 9) - 0.5f);
                               // Stripes are centred on whole values of u, one every pi/9 or 20
                               // degrees. The visible half runs from -4.5 to 4.5, which makes
                               // nine. The wobble is added to the longitude, so it bends stripes
                               // sideways without changing their number.
                               const float u = (s.lon + wobble) * 9.0f / PI;
                               // Distance to the nearest stripe centre, from 0 to 0.5. The stripe
                               // is solid up to 0.18 and gone by 0.26.
                               const float d = std::fabs(u - std::round(u));
                               const float band = Smoothstep(0.26f, 0.18f, d);
                               // Unlike the melon's net, the stripes keep 35 percent of their
                               // strength behind the face, so they still read as continuous.
                               return WithAlpha(stripe, 0.85f * band * (0.35f + 0.65f * FaceClearance(p)));
                           }));
}

void TopWatermelon(Canvas& canvas)
{
    PaintStem(canvas, QuadraticCurve({128, 28}, {122, 8}, {140, 2}, 10), 9, Hex(0x7BAA3A), LEAF_OUTLINE);
}

} // namespace

void PaintCartoonFruit(Canvas& canvas, int level)
{
    // The checked lookup throws std::out_of_range before anything is painted. A negative level
    // becomes a huge index in the cast and is caught the same way.
    const CartoonFruit& f = FRUITS.at(size_t(level));
    PaintShadedBody(canvas, f.colors);
    switch (level)
    {
    case 1:
        PaintStrawberry(canvas);
        break;
    case 2:
        PaintGrape(canvas);
        break;
    case 3:
        PaintOrange(canvas);
        break;
    case 4:
        PaintLemon(canvas);
        break;
    case 5:
        PaintApple(canvas);
        break;
    case 6:
        PaintPeach(canvas);
        break;
    case 7:
        PaintPineapple(canvas);
        break;
    case 8:
        PaintCoconut(canvas);
        break;
    case 9:
        PaintMelon(canvas);
        break;
    case 10:
        PaintWatermelon(canvas);
        break;
    // The cherry, level 0, has no peel pattern and keeps the plain shaded body.
    default:
        break;
    }
    PaintReflectedLight(canvas, f.colors.light);
    FaceStyle face;
    face.mood = f.mood;
    face.center = {128, 142};
    face.scale = 1.3f;
    face.blushOpacity = 0.65f;
    // The coconut's brown body gets its own blush colour here and a weaker gloss below.
    if (level == 8)
        face.blush = Hex(0xFF8FA0);
    PaintFace(canvas, face);
    PaintGloss(canvas, level == 8 ? 0.6f : 1.0f);
    // Stems and leaves last: they sit on top of the body and its gloss.
    switch (level)
    {
    case 0:
        TopCherry(canvas);
        break;
    case 1:
        TopStrawberry(canvas);
        break;
    case 2:
        TopGrape(canvas);
        break;
    case 3:
        TopOrange(canvas);
        break;
    case 4:
        TopLemon(canvas);
        break;
    case 5:
        TopApple(canvas);
        break;
    case 6:
        TopPeach(canvas);
        break;
    case 7:
        TopPineapple(canvas);
        break;
    case 8:
        TopCoconut(canvas);
        break;
    case 9:
        TopMelon(canvas);
        break;
    // Level 10 arrives here. A level added to the table would also get the watermelon's stem until
    // it has its own case.
    default:
        TopWatermelon(canvas);
        break;
    }
}

Color CartoonFruitColor(int level)
{
    // Throws std::out_of_range for a level outside the table, as the painting does.
    return FRUITS.at(size_t(level)).colors.base;
}

std::string CartoonFruitName(int level)
{
    // Builds a new string from the table's literal, so the caller owns the result.
    return FRUITS.at(size_t(level)).name;
}

} // namespace assetgen
