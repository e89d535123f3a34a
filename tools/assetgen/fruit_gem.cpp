/** @file
 * Skin 1: round brilliant-cut gems seen from above, one stone per level, with sparkles.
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

struct Gem
{
    const char* name;
    Color deep;  ///< the darkest facets
    Color base;  ///< the stone's colour
    Color light; ///< the brightest facets (before white glints)
    int sides;   ///< corners of the table
};

const std::array<Gem, FRUIT_LEVEL_COUNT> GEMS = {{
    {"rose quartz", Hex(0xC2407A), Hex(0xFF8DBA), Hex(0xFFD6E8), 6},
    {"ruby", Hex(0x8A0620), Hex(0xE8183E), Hex(0xFF8A9C), 7},
    {"topaz", Hex(0xB04A00), Hex(0xFF8A1E), Hex(0xFFD08A), 8},
    {"citrine", Hex(0xB08400), Hex(0xFFD420), Hex(0xFFF3A6), 8},
    {"peridot", Hex(0x4A8A00), Hex(0x9EE02C), Hex(0xE6FFB0), 9},
    {"emerald", Hex(0x005E30), Hex(0x16B866), Hex(0x9CF5C6), 10},
    {"aquamarine", Hex(0x007A8A), Hex(0x2ED4E2), Hex(0xC2FAFF), 10},
    {"sapphire", Hex(0x0A2A8A), Hex(0x2F6BFF), Hex(0xA6C4FF), 11},
    {"amethyst", Hex(0x4A1490), Hex(0x9B4DFF), Hex(0xDCC2FF), 12},
    {"black opal", Hex(0x0E0C1E), Hex(0x34305A), Hex(0x8A86C8), 14},
    {"diamond", Hex(0x6F86A3), Hex(0xD6E8FA), Hex(0xFFFFFF), 16},
}};

/// How bright a facet tilted by `tilt` towards `direction` looks under a light from the upper
/// left, with a little per-facet jitter so the stone glitters.
float FacetLight(float direction, float tilt, uint32_t seed)
{
    const float nx = std::cos(direction) * std::sin(tilt), ny = std::sin(direction) * std::sin(tilt);
    const float nz = std::cos(tilt);
    const float lx = -0.5f, ly = -0.62f, lz = 0.6f;
    const float lambert = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    // Light that enters the stone leaves through the facets facing away from it, too.
    const float internal = 0.45f * std::max(0.0f, -(nx * lx + ny * ly));
    const float jitter = (float(seed % 1000u) / 1000.0f - 0.5f) * 0.55f;
    return Clamp01(0.02f + 0.95f * lambert + internal + jitter);
}

Color FacetColor(const Gem& g, float light)
{
    return SampleStops({{0.0f, g.deep}, {0.45f, g.base}, {0.85f, g.light}, {1.0f, Hex(0xFFFFFF)}}, light);
}

void PaintFacet(Canvas& canvas, const Shape& clip, const std::vector<Vec2>& pts, Color color, Color edge)
{
    const Shape facet = Polygon(pts);
    const Vec2 a = pts[0], b = pts[pts.size() / 2];
    // A faint gradient across each facet keeps it from looking flat.
    canvas.FillClipped(facet, clip,
                       LinearGradient(a, b, {{0.0f, Shade(color, 0.12f)}, {1.0f, Shade(color, -0.1f)}}));
    canvas.FillClipped(Outline(facet, 1.6f), clip, edge);
}

/// A four-pointed glint.
void PaintSparkle(Canvas& canvas, Vec2 c, float size, float opacity)
{
    canvas.Fill(Circle(c, size * 0.55f), Hex(0xFFFFFF, 0.35f * opacity), 1.0f, size * 0.6f);
    canvas.Fill(Star(c, size, size * 0.16f, 4), Hex(0xFFFFFF, opacity));
    canvas.Fill(Star(c, size * 0.45f, size * 0.1f, 4, PI / 4), Hex(0xFFFFFF, 0.8f * opacity));
}

} // namespace

void PaintGemFruit(Canvas& canvas, int level)
{
    const Gem& g = GEMS.at(size_t(level));
    const Vec2 c = FRUIT_CENTER;
    const float r = BODY_RADIUS;
    const int n = g.sides;
    const float step = 2 * PI / float(n);
    const float turn = -PI / 2 + (n % 2 ? 0 : step / 2);

    canvas.Fill(Circle(c, BODY_OUTER_RADIUS), Shade(g.deep, -0.45f));
    const Shape body = BodyShape();
    canvas.Fill(body, g.base);

    const float tableR = r * 0.5f, starR = r * 0.76f, rimR = r * 1.25f;
    auto at = [&](float radius, float angle) { return Polar(c, radius, angle); };
    const Color edge = WithAlpha(g.light, 0.55f);
    uint32_t seed = 0x5EED0000u + uint32_t(level) * 977u;
    auto next = [&] { return seed = Hash2(int(seed), level, 3u); };
    for (int i = 0; i < n; ++i)
    {
        const float a0 = turn + i * step, a1 = a0 + step, mid = a0 + step / 2;
        // Girdle (outer) facets: two triangles per side between the star point and the rim.
        PaintFacet(canvas, body, {at(starR, mid), at(rimR, a0), at(rimR, mid)},
                   FacetColor(g, FacetLight(mid - step / 4, 0.9f, next())), edge);
        PaintFacet(canvas, body, {at(starR, mid), at(rimR, mid), at(rimR, a1)},
                   FacetColor(g, FacetLight(mid + step / 4, 0.9f, next())), edge);
        // Kite (bezel) facet around the table corner.
        PaintFacet(canvas, body, {at(tableR, a1), at(starR, mid), at(rimR, a1), at(starR, mid + step)},
                   FacetColor(g, FacetLight(a1, 0.6f, next())), edge);
        // Star facet between two table corners.
        PaintFacet(canvas, body, {at(tableR, a0), at(starR, mid), at(tableR, a1)},
                   FacetColor(g, FacetLight(mid, 0.35f, next())), edge);
    }
    std::vector<Vec2> table;
    for (int i = 0; i < n; ++i)
        table.push_back(at(tableR, turn + i * step));
    canvas.Fill(Polygon(table),
                LinearGradient(c + Vec2{-tableR, -tableR}, c + Vec2{tableR, tableR},
                               {{0.0f, Shade(g.light, 0.2f)}, {0.5f, g.base}, {1.0f, Shade(g.base, 0.15f)}}));
    canvas.Fill(Outline(Polygon(table), 2.0f), WithAlpha(g.light, 0.8f));
    // The pavilion seen through the table: faint lines from its corners to the centre.
    for (const Vec2& corner : table)
        canvas.Fill(Segment(Lerp(corner, c, 0.1f), Lerp(corner, c, 0.75f), 1.6f), WithAlpha(g.deep, 0.25f));
    std::vector<Vec2> inner;
    for (int i = 0; i < n; ++i)
        inner.push_back(at(tableR * 0.55f, turn + (i + 0.5f) * step));
    canvas.Fill(Outline(Polygon(inner), 1.6f), WithAlpha(g.light, 0.45f));
    // Light collected in the table: a soft diagonal sheen.
    canvas.FillClipped(
        Polygon(table), Polygon(table),
        LinearGradient(
            c + Vec2{-tableR, -tableR * 0.2f}, c + Vec2{tableR * 0.2f, tableR},
            {{0.0f, Hex(0xFFFFFF, 0.0f)}, {0.45f, Hex(0xFFFFFF, 0.35f)}, {0.6f, Hex(0xFFFFFF, 0.0f)}}));
    if (level == 9)
    {
        // Opal fire: flecks of colour across the dark stone.
        Rng rng(99);
        const Color fire[] = {Hex(0x5CFFB0), Hex(0x4FA8FF), Hex(0xFF5CD6), Hex(0xFFE45C)};
        for (int i = 0; i < 30; ++i)
        {
            const Vec2 p = Polar(c, std::sqrt(rng.Unit()) * (r - 8), rng.Range(0, 2 * PI));
            canvas.FillClipped(Ellipse(p, rng.Range(7, 16), rng.Range(4, 8), rng.Range(0, PI)), body,
                               WithAlpha(fire[i % 4], 0.5f), 1.0f, 8.0f);
        }
    }
    if (level == 10)
    {
        // Diamond dispersion: faint rainbow edges.
        const Color fire[] = {Hex(0xFF8A8A), Hex(0xFFE08A), Hex(0x8AFFB0), Hex(0x8AC8FF), Hex(0xD08AFF)};
        for (int i = 0; i < n; ++i)
        {
            const float a = turn + i * step + step / 2;
            canvas.FillClipped(Segment(at(starR, a), at(r, a + step * 0.3f), 3.0f), body,
                               WithAlpha(fire[i % 5], 0.6f));
        }
    }
    // Edge shading and a bright girdle line.
    canvas.Fill(body, RadialGradient(c, r,
                                     {{0.0f, WithAlpha(g.deep, 0)},
                                      {0.82f, WithAlpha(g.deep, 0)},
                                      {1.0f, WithAlpha(g.deep, 0.5f)}}));
    canvas.Fill(Ring(c, r - 2.5f, 3.0f), WithAlpha(g.light, 0.6f));
    PaintGloss(canvas, 0.8f);
    PaintSparkle(canvas, c + Vec2{-46, -52}, 26, 1.0f);
    PaintSparkle(canvas, c + Vec2{58, 44}, 16, 0.85f);
    PaintSparkle(canvas, c + Vec2{-62, 58}, 10, 0.7f);
}

Color GemFruitColor(int level)
{
    return GEMS.at(size_t(level)).base;
}

std::string GemFruitName(int level)
{
    return GEMS.at(size_t(level)).name;
}

} // namespace assetgen
