/** @file
 * Skin 2: planets, from a small grey moon to the sun, each shaded as a lit sphere.
 *
 * Every planet is a surface colour function of the point's position on the sphere (its
 * longitude, latitude and normal), lit from the upper left with a soft terminator and an
 * atmosphere rim. The sun and the lava cracks glow instead of being lit.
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

// Computes a planet's picture point by point: a position in the disc becomes a point on a sphere,
// the level's surface function gives it a colour and a glow, and ShadePlanet adds light and the
// atmosphere. The surface functions depend on the sphere point alone and use fixed noise seeds, so
// a level looks the same on every run. PaintPlanetFruit sets the order of the layers and handles
// two special levels, the ring at 7 and the flames at 10. The planet table, the switch in
// SurfaceOf and these two numbers use the same level order and must change together.
struct Planet
{
    const char* name;
    Color main;       ///< the colour the planet reads as
    Color outline;    ///< its cartoon outline
    Color atmosphere; ///< the glow at its rim
};

// Indexed by level. Reordering the rows changes names and colours but not the surfaces, which
// SurfaceOf picks by number.
const std::array<Planet, FRUIT_LEVEL_COUNT> PLANETS = {{
    {"moon", Hex(0xB9BDC7), Hex(0x3A3E4A), Hex(0xE8ECF5)},
    {"red planet", Hex(0xE0633C), Hex(0x5C1E0E), Hex(0xFFB08A)},
    {"lime planet", Hex(0x8FDB45), Hex(0x24501A), Hex(0xD8FF9A)},
    {"blue marble", Hex(0x2F86E8), Hex(0x0E2C5C), Hex(0x9AD8FF)},
    {"bubblegum giant", Hex(0xFF8CC8), Hex(0x6E1F4A), Hex(0xFFD0EA)},
    {"ice giant", Hex(0x7FE3F0), Hex(0x1A5A66), Hex(0xE0FCFF)},
    {"striped giant", Hex(0xE0A868), Hex(0x5A3414), Hex(0xFFE2B8)},
    {"ringed planet", Hex(0xA77BFF), Hex(0x32186E), Hex(0xE2D2FF)},
    {"lava world", Hex(0x3A2228), Hex(0x1A0C0E), Hex(0xFF8A3A)},
    {"storm giant", Hex(0x2E4EC6), Hex(0x0C1748), Hex(0x8AA8FF)},
    {"sun", Hex(0xFFC428), Hex(0xD9530E), Hex(0xFFF2A0)},
}};

float Fract(float v)
{
    return v - std::floor(v);
}

/// Angle (radians) between the sphere point's normal and the direction (lon, lat).
float AngleTo(const SpherePoint& s, float lon, float lat)
{
    // Turns (lon, lat) into a unit vector by the same convention as OnSphere, so the dot product
    // with the normal is the cosine of the angle. Rounding can push it slightly past 1, where acos
    // would give NaN; hence the clamp.
    const float dx = std::sin(lon) * std::cos(lat), dy = std::sin(lat), dz = std::cos(lon) * std::cos(lat);
    return std::acos(std::clamp(s.x * dx + s.y * dy + s.z * dz, -1.0f, 1.0f));
}

/// Distance to the nearest cell edge of a jittered grid (0 on an edge), for cracks and nets.
float CellEdge(Vec2 q, uint32_t seed)
{
    const int ix = int(std::floor(q.x)), iy = int(std::floor(q.y));
    // The distances to the nearest and second nearest site. The start value 9 exceeds any distance
    // within the 3 by 3 block searched, which stays below 3.
    float f1 = 9, f2 = 9;
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            const uint32_t h = Hash2(ix + dx, iy + dy, seed);
            // One hash supplies both coordinates: the low byte for x, the next for y. The bytes
            // map to 0.15 to 0.85, so a site stays inside its own cell and away from its borders.
            const Vec2 site{ix + dx + 0.15f + 0.7f * float(h & 0xFF) / 255.0f,
                            iy + dy + 0.15f + 0.7f * float((h >> 8) & 0xFF) / 255.0f};
            const float d = Length(q - site);
            if (d < f1)
            {
                // The old nearest site becomes the second nearest; it has to be saved before f1 is
                // overwritten.
                f2 = f1;
                f1 = d;
            }
            else if (d < f2)
            {
                f2 = d;
            }
        }
    }
    // On a border two sites are equally near and the difference is 0; it grows towards a site.
    // Distances of 0.40 and 0.45 give 0.05, which Lava still shows as a glowing crack.
    return f2 - f1;
}

// Spreads the colours evenly over 0 to 1: five colours sit at 0, 0.25, 0.5, 0.75 and 1. At least
// two are needed, since one would divide by zero. Callers repeat the first colour at the end, so
// the jump of Fract from 1 back to 0 leaves no seam.
Color Bands(float t, std::initializer_list<Color> colors)
{
    std::vector<GradientStop> stops;
    const size_t n = colors.size();
    size_t i = 0;
    for (Color c : colors)
        stops.push_back({float(i++) / float(n - 1), c});
    return SampleStops(stops, t);
}

struct Surface
{
    Color albedo;
    Color glow{0, 0, 0, 0}; ///< light of its own, not shaded
};

Surface Moon(const SpherePoint& s)
{
    const float n = Fbm({s.lon * 2.5f, s.lat * 2.5f}, 4, 11);
    Color c = Mix(Hex(0x8A8F9C), Hex(0xD8DBE2), Smoothstep(0.3f, 0.7f, n));
    struct Crater
    {
        float lon, lat, radius;
    };
    for (const Crater& k :
         {Crater{-0.45f, -0.35f, 0.26f}, Crater{0.5f, 0.25f, 0.32f}, Crater{-0.2f, 0.6f, 0.18f},
          Crater{0.35f, -0.7f, 0.16f}, Crater{-0.85f, 0.3f, 0.2f}, Crater{0.95f, -0.25f, 0.14f},
          Crater{0.1f, 0.05f, 0.1f}})
    {
        // The distance in crater radii: 0 at the centre and 1 at the rim, so one set of thresholds
        // suits every crater size.
        const float d = AngleTo(s, k.lon, k.lat) / k.radius;
        // With its edges given high to low, Smoothstep falls as the value rises. The floor thus
        // darkens from nothing at the rim to its full strength at 0.75 of the radius.
        if (d < 1.0f)
            c = Mix(c, Hex(0x7C8190), 0.55f * Smoothstep(1.0f, 0.75f, d));
        // The bright rim lies on both sides of the edge, 0.14 radii each way, so it is drawn
        // outside the inner test. Later craters paint over earlier ones where they overlap.
        c = Mix(c, Hex(0xEEF0F5), 0.5f * Smoothstep(0.14f, 0.0f, std::fabs(d - 1.0f)));
    }
    return {c};
}

Surface Mars(const SpherePoint& s)
{
    const float n = Fbm({s.lon * 2.2f + 3, s.lat * 2.2f}, 5, 21);
    Color c = Mix(Hex(0xE86A40), Hex(0xA83B22), Smoothstep(0.5f, 0.62f, n));
    c = Mix(c, Hex(0xF5A070), 0.4f * Smoothstep(0.42f, 0.3f, n));
    // The top of the picture has negative y, so this cap appears at the upper pole alone. The
    // noise depends on longitude only and makes the cap's edge uneven.
    const float cap = Smoothstep(-0.8f, -0.88f, s.y + 0.05f * (ValueNoise({s.lon * 6, 0}, 5) - 0.5f));
    return {Mix(c, Hex(0xFFF6F0), cap)};
}

Surface Lime(const SpherePoint& s)
{
    const float swirl = Fbm({s.lon * 1.8f, s.lat * 2.5f}, 4, 31);
    // The swirl is added to the latitude before wrapping, which bends the level stripes into
    // curls.
    const float t = Fract(s.lat * 1.6f + swirl * 1.1f);
    return {Bands(t, {Hex(0x63C83A), Hex(0xB8F060), Hex(0x86DA48), Hex(0x3E9C2C), Hex(0x63C83A)})};
}

Surface Earth(const SpherePoint& s)
{
    const float land = Fbm({s.lon * 1.5f + 7, s.lat * 1.7f}, 5, 41);
    // The sea reaches its lightest colour at 0.52, just before land starts at 0.53, so coasts are
    // edged with shallow water.
    const float depth = Smoothstep(0.35f, 0.52f, land);
    Color c = Mix(Hex(0x2466D8), Hex(0x4CB0F5), depth);
    if (land > 0.53f)
    {
        const float dry = Fbm({s.lon * 3.0f, s.lat * 3.0f}, 3, 43);
        c = Mix(Hex(0x4CC452), Hex(0x2E8C3A), Smoothstep(0.55f, 0.7f, land));
        c = Mix(c, Hex(0xE8CF8A), 0.7f * Smoothstep(0.58f, 0.7f, dry));
    }
    // The absolute value puts ice at both poles. It is mixed in after land and sea, and the clouds
    // come last so that they cover all three.
    const float ice = Smoothstep(0.8f, 0.9f, std::fabs(s.y));
    c = Mix(c, Hex(0xFFFFFF), ice);
    const float cloud = Fbm({s.lon * 2.4f + 1, s.lat * 4.0f}, 5, 47);
    return {Mix(c, Hex(0xFFFFFF), 0.9f * Smoothstep(0.56f, 0.7f, cloud))};
}

Surface Bubblegum(const SpherePoint& s)
{
    const float turb = Fbm({s.lon * 3.0f, s.lat * 6.0f}, 4, 51);
    const float t = Fract(s.lat * 2.2f + 0.35f * turb);
    return {Bands(t, {Hex(0xFF7AC0), Hex(0xFFC2E2), Hex(0xFF9CD0), Hex(0xE65AA6), Hex(0xFF7AC0)})};
}

Surface IceGiant(const SpherePoint& s)
{
    // A sine needs no wrapping, so these bands blend smoothly without a repeated end colour.
    const float t = 0.5f + 0.5f * std::sin(s.lat * 9.0f + 1.2f * Fbm({s.lon * 2, s.lat * 3}, 3, 61));
    Color c = Mix(Hex(0x5CCFE6), Hex(0xA6F4FA), t);
    return {Mix(c, Hex(0xE6FDFF), 0.6f * Smoothstep(0.7f, 0.95f, -s.y))};
}

Surface Striped(const SpherePoint& s)
{
    const float turb = Fbm({s.lon * 4.0f, s.lat * 10.0f}, 4, 71);
    const float t = Fract(s.lat * 1.9f + 0.18f * turb + 0.02f * std::sin(s.lon * 9));
    Color c =
        Bands(t, {Hex(0xF4E4C6), Hex(0xD9A066), Hex(0xF0CFA0), Hex(0xA9643A), Hex(0xE8B57A), Hex(0xF4E4C6)});
    // The great spot.
    const Vec2 q{(s.lon - 0.42f) / 0.34f, (s.lat - 0.36f) / 0.16f};
    const float spot = Length(q);
    c = Mix(c, Hex(0xD4502C), Smoothstep(1.0f, 0.75f, spot));
    c = Mix(c, Hex(0xF4DCC0), 0.6f * Smoothstep(0.15f, 0.0f, std::fabs(spot - 1.05f)));
    return {c};
}

Surface Ringed(const SpherePoint& s)
{
    const float turb = Fbm({s.lon * 3.0f, s.lat * 8.0f}, 3, 81);
    const float t = Fract(s.lat * 2.0f + 0.12f * turb);
    return {Bands(t, {Hex(0x9C6CFF), Hex(0xCDB4FF), Hex(0xB08CFF), Hex(0x7444D8), Hex(0x9C6CFF)})};
}

Surface Lava(const SpherePoint& s)
{
    const float rock = Fbm({s.lon * 3.0f, s.lat * 3.0f}, 4, 91);
    const Color c = Mix(Hex(0x24171C), Hex(0x4E3238), rock);
    const float crack = CellEdge({s.lon * 2.6f, s.lat * 2.6f}, 93);
    // Full heat holds up to 0.02 from a crack's centre and is gone at 0.16. It also serves as the
    // glow's alpha, so the cracks keep their brightness on the dark side while the rock between
    // them is shaded.
    const float hot = Smoothstep(0.16f, 0.02f, crack);
    const Color glow = Mix(Hex(0xFF5A10), Hex(0xFFD640), Smoothstep(0.06f, 0.0f, crack));
    return {Mix(c, Hex(0x5A1E10), hot), WithAlpha(glow, hot)};
}

Surface Storm(const SpherePoint& s)
{
    const float turb = Fbm({s.lon * 3.0f, s.lat * 7.0f}, 4, 101);
    Color c = Bands(Fract(s.lat * 1.7f + 0.2f * turb),
                    {Hex(0x2A48C2), Hex(0x4168E6), Hex(0x2A48C2), Hex(0x1E3396), Hex(0x2A48C2)});
    // An oval dark storm in the upper left, measured in half-axes like the spot in Striped.
    const Vec2 q{(s.lon + 0.35f) / 0.3f, (s.lat + 0.3f) / 0.14f};
    c = Mix(c, Hex(0x13246E), Smoothstep(1.0f, 0.7f, Length(q)));
    // Latitude is scaled four times as much as longitude, which stretches the noise into streaks
    // along the bands.
    const float streak = Fbm({s.lon * 3.0f, s.lat * 12.0f}, 3, 103);
    return {Mix(c, Hex(0xE8F0FF), 0.8f * Smoothstep(0.7f, 0.8f, streak))};
}

Surface Sun(const SpherePoint& s)
{
    const float grain = Fbm({s.lon * 7.0f, s.lat * 7.0f}, 4, 111);
    // z falls from 1 in the middle to 0 at the edge, so the disc turns from yellow to orange
    // outwards. With grain at 0.5 the centre gives 0.9 and the edge 0; other grain values shift
    // that by their distance from 0.5 times 0.7.
    const float t = Clamp01(std::pow(s.z, 0.8f) * 0.9f + (grain - 0.5f) * 0.7f);
    const Color c = SampleStops({{0.0f, Hex(0xFF7A0A)}, {0.55f, Hex(0xFFB020)}, {1.0f, Hex(0xFFEE70)}}, t);
    // A glow alpha of 1 replaces the lit colour completely, so the sun has no dark side.
    return {c, WithAlpha(c, 1.0f)};
}

Surface SurfaceOf(int level, const SpherePoint& s)
{
    switch (level)
    {
    case 0:
        return Moon(s);
    case 1:
        return Mars(s);
    case 2:
        return Lime(s);
    case 3:
        return Earth(s);
    case 4:
        return Bubblegum(s);
    case 5:
        return IceGiant(s);
    case 6:
        return Striped(s);
    case 7:
        return Ringed(s);
    case 8:
        return Lava(s);
    case 9:
        return Storm(s);
    // Level 10. PaintPlanetFruit has already looked the level up in the table, which throws for
    // numbers outside it.
    default:
        return Sun(s);
    }
}

/// Lit sphere colour: a soft terminator towards the lower right, the atmosphere at the rim.
Color ShadePlanet(const SpherePoint& s, const Surface& surf, Color atmosphere)
{
    // The direction to the light: left, up and towards the viewer. Its length is close to 1, so
    // lambert stays within about -1 to 1.
    const float lx = -0.5f, ly = -0.58f, lz = 0.64f;
    const float lambert = s.x * lx + s.y * ly + s.z * lz;
    // The dark side keeps 0.2 of its colour and the brightest part gets 1.2, which is why the
    // channels are capped at 1 below.
    const float light = 0.2f + 1.0f * Smoothstep(-0.35f, 0.9f, lambert);
    Color c{std::min(1.0f, surf.albedo.r * light), std::min(1.0f, surf.albedo.g * light),
            std::min(1.0f, surf.albedo.b * light), 1};
    // Mixed in after the light is applied; doing it earlier would dim the glow on the dark side.
    c = Mix(c, surf.glow, surf.glow.a);
    // Zero in the middle, where z is 1, and rising steeply near the edge. The second factor
    // weakens the atmosphere away from the light, from 1 at a lambert of 0.5 to 0.35 at -0.5.
    const float rim = std::pow(1.0f - s.z, 2.5f) * (0.35f + 0.65f * Clamp01(0.5f + lambert));
    return Mix(c, atmosphere, 0.75f * rim);
}

/// The ring of the ringed planet, as a flat ellipse tilted across the picture.
Shape RingShape()
{
    return Subtract(Ellipse(FRUIT_CENTER, 126, 46, -0.32f), Ellipse(FRUIT_CENTER, 90, 30, -0.32f));
}

void PaintRing(Canvas& canvas, bool front)
{
    const Shape ring = RingShape();
    const Paint bands = Paint(
        [](Vec2 p)
        {
            // Undoes the ring's tilt so that r can be measured along the ellipse's own axes. r is
            // 1 on the outer edge and about 0.71 on the inner edge along the long axis, which puts
            // the dark gap at 0.86 inside the ring.
            const Vec2 q = Rotate(p - FRUIT_CENTER, 0.32f);
            const float r = Length({q.x / 126, q.y / 46});
            const float t = 0.5f + 0.5f * std::sin(r * 48.0f);
            const Color c =
                Mix(Mix(Hex(0xFFF4D6), Hex(0xFFD27A), t), Hex(0xB08CFF), Smoothstep(0.8f, 1.0f, r) * 0.5f);
            // A dark gap between the inner and the outer ring.
            return Mix(c, Hex(0x5A3AA0), Smoothstep(0.025f, 0.0f, std::fabs(r - 0.86f)));
        });
    // The back half hides behind the planet; the front half crosses over it.
    const Shape half = Rotated(HalfPlane(FRUIT_CENTER, {0, front ? -1.0f : 1.0f}), FRUIT_CENTER, -0.32f);
    // The dividing line has the ring's own tilt, so it runs along the long axis and the two halves
    // meet at the ring's ends.
    const Shape part = Intersect(ring, half);
    canvas.Fill(Offset(part, 2.5f), Hex(0x32186E));
    canvas.Fill(part, bands);
}

void PaintSunFlames(Canvas& canvas)
{
    // Wavy flames filling the outline band.
    const Shape flames(
        [](Vec2 p)
        {
            const Vec2 d = p - FRUIT_CENTER;
            // The angle drives both waves. The first has 16 equal peaks around the circle, and the
            // weaker second one makes the tongues uneven.
            const float a = std::atan2(d.y, d.x);
            // Tongues peak on the axes, so the disc still reaches every side of the square.
            const float wave = std::fabs(std::cos(a * 8.0f)) * 4.5f + 0.6f * std::sin(a * 23.0f + 1.3f);
            // Negative inside the flames and positive outside. The edge lies between about 121 and
            // 127 units from the centre, within the 128-unit bounds given below.
            return Length(d) - (BODY_OUTER_RADIUS - 3 + wave);
        },
        Rect::Around(FRUIT_CENTER, 128, 128));
    canvas.Fill(Offset(flames, 1.5f), Hex(0xD9430A));
    // The colour starts to change at 0.88 of 128, about 113 units. The body later covers
    // everything up to 118, so nearly the whole change shows in the flames.
    canvas.Fill(flames, RadialGradient(FRUIT_CENTER, 128, {{0.88f, Hex(0xFFD040)}, {1.0f, Hex(0xFF7A10)}}));
}

} // namespace

void PaintPlanetFruit(Canvas& canvas, int level)
{
    // The lookup comes before any painting, so a level outside the table throws with the canvas
    // untouched. A negative level becomes a huge index and throws as well.
    const Planet& planet = PLANETS.at(size_t(level));
    // The back half goes down before the outline and the body, which then hide its middle part.
    if (level == 7)
        PaintRing(canvas, false);
    if (level == 10)
        PaintSunFlames(canvas);
    else
        canvas.Fill(Circle(FRUIT_CENTER, BODY_OUTER_RADIUS), planet.outline);
    const Color atmosphere = planet.atmosphere;
    canvas.Fill(BodyShape(), Paint(
                                 [level, atmosphere](Vec2 p)
                                 {
                                     // One sphere point serves both the surface and the light, so
                                     // the pattern and the shading agree on the position.
                                     const SpherePoint s = OnSphere(p, FRUIT_CENTER, BODY_RADIUS);
                                     return ShadePlanet(s, SurfaceOf(level, s), atmosphere);
                                 }));
    if (level == 7)
    {
        // The ring's shadow falls on the planet just above its front half.
        canvas.FillClipped(Translated(Intersect(RingShape(), Rotated(HalfPlane(FRUIT_CENTER, {0, -1}),
                                                                     FRUIT_CENTER, -0.32f)),
                                      {4, -12}),
                           BodyShape(), Hex(0x1E0E40, 0.35f), 1.0f, 6.0f);
        PaintRing(canvas, true);
    }
    // The sun gets a pale centre and an orange edge, then leaves before the gloss that the other
    // levels receive.
    if (level == 10)
    {
        canvas.Fill(BodyShape(), RadialGradient(FRUIT_CENTER, BODY_RADIUS,
                                                {{0.0f, Hex(0xFFFFE0, 0.3f)}, {0.45f, Hex(0xFFFFE0, 0.0f)}}));
        canvas.Fill(Ring(FRUIT_CENTER, BODY_RADIUS - 3, 6), Hex(0xFF8A10, 0.5f), 1.0f, 6.0f);
        return;
    }
    PaintGloss(canvas, 0.45f);
}

Color PlanetFruitColor(int level)
{
    return PLANETS.at(size_t(level)).main;
}

std::string PlanetFruitName(int level)
{
    return PLANETS.at(size_t(level)).name;
}

} // namespace assetgen
