/** @file
 * Signed distance primitives and their combinations.
 */
#include "tools/assetgen/shape.h"

#include <limits>
#include <utility>

namespace assetgen
{
namespace
{

// Builds shapes as closures that map a point to a signed distance, each paired with a box around
// its inside. Star, RegularPolygon and Heart only generate corners and pass them to Polygon; Arc
// does the same through Polyline. The combinators copy their operands into the new closure, so a
// combined shape stays valid after its parts are gone, and evaluating it calls down through the
// whole tree. Whoever adds a shape must keep the box and the distance in step.
Rect BoundsOf(const std::vector<Vec2>& points, float pad)
{
    // Starts inside out so that the first point replaces all four sides.
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 p : points)
        r = r.Union({p.x, p.y, p.x, p.y});
    return r.Expanded(pad);
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b)
{
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = Dot(ba, ba);
    // The clamp makes points beyond an end measure to that end, which gives the round caps. A
    // zero-length segment falls back to the distance from `a`.
    const float h = len2 > 0 ? Clamp01(Dot(pa, ba) / len2) : 0.0f;
    return Length(pa - ba * h);
}

} // namespace

Shape Circle(Vec2 center, float radius)
{
    return Shape([=](Vec2 p) { return Length(p - center) - radius; }, Rect::Around(center, radius, radius));
}

Shape Ellipse(Vec2 center, float rx, float ry, float radians)
{
    // A first-order distance estimate: exact on the axes, within a few percent elsewhere,
    // which is all one pixel of anti-aliasing needs.
    const float reach = std::max(rx, ry);
    return Shape(
        [=](Vec2 p)
        {
            const Vec2 q = Rotate(p - center, -radians);
            const float k0 = Length({q.x / rx, q.y / ry});
            const float k1 = Length({q.x / (rx * rx), q.y / (ry * ry)});
            // At the centre both k0 and k1 are 0 and the quotient would be 0/0, so the depth to
            // the nearest edge is returned directly.
            if (k1 <= 0)
                return -std::min(rx, ry);
            // With rx = 4, ry = 2 and q = (6, 0), k0 is 1.5 and k1 is 0.375, giving 1.5 * 0.5 /
            // 0.375 = 2, the true gap.
            return k0 * (k0 - 1.0f) / k1;
        },
        Rect::Around(center, reach, reach));
}

Shape RoundedBox(Vec2 center, float hx, float hy, float cornerRadius, float radians)
{
    // A radius above a half size would turn the inner box inside out; half sizes 10 and 4 with
    // radius 8 give r = 4, a capsule.
    const float r = std::min({cornerRadius, hx, hy});
    // A turned box gets a square reaching its half diagonal, which covers it at any angle: half
    // sizes 3 and 4 reach 5.
    const float reach = radians == 0 ? 0 : Length({hx, hy});
    const Rect bounds = radians == 0 ? Rect::Around(center, hx, hy) : Rect::Around(center, reach, reach);
    return Shape(
        [=](Vec2 p)
        {
            const Vec2 q = Rotate(p - center, -radians);
            // Measures from the box shrunk by r, then takes r off again. For half sizes 10 and 6
            // with r = 2, the point (11, 8) gives d = (3, 4), so the distance is 5 - 2 = 3.
            const Vec2 d{std::fabs(q.x) - hx + r, std::fabs(q.y) - hy + r};
            const Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
            return Length(outside) + std::min(std::max(d.x, d.y), 0.0f) - r;
        },
        bounds);
}

Shape Polygon(std::vector<Vec2> points)
{
    // Must be computed before the capture below moves the points away.
    const Rect bounds = BoundsOf(points, 0);
    return Shape(
        [pts = std::move(points)](Vec2 p)
        {
            // Exact polygon distance with the winding-crossing sign test.
            const size_t n = pts.size();
            // Reads the first point unconditionally, so the list must not be empty. Distances stay
            // squared until the single square root at the end.
            float d = Dot(p - pts[0], p - pts[0]);
            float sign = 1;
            for (size_t i = 0, j = n - 1; i < n; j = i, ++i)
            {
                const Vec2 e = pts[j] - pts[i], w = p - pts[i];
                const float len2 = Dot(e, e);
                const Vec2 b = w - e * (len2 > 0 ? Clamp01(Dot(w, e) / len2) : 0.0f);
                d = std::min(d, Dot(b, b));
                // Each edge that crosses the point's horizontal line on one side of it flips the
                // sign. The mixed >= and < count a corner shared by two edges once. An area
                // covered twice by a self-crossing outline flips back to outside.
                const bool c1 = p.y >= pts[i].y, c2 = p.y<pts[j].y, c3 = e.x * w.y> e.y * w.x;
                if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
                    sign = -sign;
            }
            return sign * std::sqrt(d);
        },
        bounds);
}

Shape Segment(Vec2 a, Vec2 b, float width)
{
    const float hw = width / 2;
    return Shape([=](Vec2 p) { return SegmentDistance(p, a, b) - hw; }, BoundsOf({a, b}, hw));
}

Shape Polyline(std::vector<Vec2> points, float width)
{
    const float hw = width / 2;
    const Rect bounds = BoundsOf(points, hw);
    return Shape(
        [pts = std::move(points), hw](Vec2 p)
        {
            // With fewer than two points the loop never runs and the distance stays huge, so
            // nothing is drawn.
            float d = std::numeric_limits<float>::max();
            for (size_t i = 1; i < pts.size(); ++i)
                d = std::min(d, SegmentDistance(p, pts[i - 1], pts[i]));
            return d - hw;
        },
        bounds);
}

Shape Star(Vec2 center, float outer, float inner, int points, float rotation)
{
    std::vector<Vec2> pts;
    for (int i = 0; i < points * 2; ++i)
    {
        // Steps half a tip at a time, alternating radii: five points give ten corners 36 degrees
        // apart.
        const float a = -PI / 2 + rotation + i * PI / points;
        pts.push_back(Polar(center, i % 2 == 0 ? outer : inner, a));
    }
    return Polygon(std::move(pts));
}

Shape RegularPolygon(Vec2 center, float radius, int sides, float rotation)
{
    std::vector<Vec2> pts;
    for (int i = 0; i < sides; ++i)
        pts.push_back(Polar(center, radius, -PI / 2 + rotation + i * 2 * PI / sides));
    return Polygon(std::move(pts));
}

Shape Ring(Vec2 center, float radius, float width)
{
    return Outline(Circle(center, radius), width);
}

Shape Arc(Vec2 center, float radius, float from, float to, float width)
{
    // The 32 chords are fixed whatever the size; a full circle of radius 100 sags about 0.48 units
    // inside the true curve.
    return Polyline(ArcPoints(center, radius, radius, from, to, 32), width);
}

Shape Heart(Vec2 center, float size)
{
    // The classic parametric heart, scaled so its width is about `size`.
    std::vector<Vec2> pts;
    // The curve's x runs from -16 to 16, hence 32. Its y points up and is subtracted below, so at
    // size 64 the tip lands 34 units under `center`.
    const float s = size / 32.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float t = i * 2 * PI / 64;
        const float x = 16 * std::pow(std::sin(t), 3.0f);
        const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        pts.push_back({center.x + x * s, center.y - y * s});
    }
    return Polygon(std::move(pts));
}

Shape HalfPlane(Vec2 point, Vec2 normal)
{
    // Without unit length the result would be a scaled value, not a distance, and edge softness
    // would vary with the normal.
    const Vec2 n = Normalize(normal);
    return Shape([=](Vec2 p) { return Dot(p - point, n); }, Rect::Everything());
}

Shape Union(const Shape& a, const Shape& b)
{
    return Shape([a, b](Vec2 p) { return std::min(a(p), b(p)); }, a.Bounds().Union(b.Bounds()));
}

Shape Intersect(const Shape& a, const Shape& b)
{
    return Shape([a, b](Vec2 p) { return std::max(a(p), b(p)); }, a.Bounds().Intersect(b.Bounds()));
}

Shape Subtract(const Shape& a, const Shape& b)
{
    // Cutting can only remove area, so the box of `a` still holds.
    return Shape([a, b](Vec2 p) { return std::max(a(p), -b(p)); }, a.Bounds());
}

Shape Offset(const Shape& s, float d)
{
    // A negative d keeps the old box, which is larger than needed but still encloses the shape.
    return Shape([s, d](Vec2 p) { return s(p) - d; }, s.Bounds().Expanded(std::max(d, 0.0f)));
}

Shape Outline(const Shape& s, float width)
{
    const float hw = width / 2;
    return Shape([s, hw](Vec2 p) { return std::fabs(s(p)) - hw; }, s.Bounds().Expanded(hw));
}

Shape Rotated(const Shape& s, Vec2 pivot, float radians)
{
    const Rect b = s.Bounds();
    Rect bounds{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 corner : {Vec2{b.x0, b.y0}, Vec2{b.x1, b.y0}, Vec2{b.x0, b.y1}, Vec2{b.x1, b.y1}})
    {
        const Vec2 q = pivot + Rotate(corner - pivot, radians);
        bounds = bounds.Union({q.x, q.y, q.x, q.y});
    }
    // A half-plane's box stands for everything, so it is kept rather than turned.
    if (b.Width() > 1e8f)
        bounds = b;
    // Turns the query point backwards instead of the shape; rotation keeps lengths, so the
    // distance stays as accurate as before.
    return Shape([s, pivot, radians](Vec2 p) { return s(pivot + Rotate(p - pivot, -radians)); }, bounds);
}

Shape Translated(const Shape& s, Vec2 by)
{
    const Rect b = s.Bounds();
    return Shape([s, by](Vec2 p) { return s(p - by); }, {b.x0 + by.x, b.y0 + by.y, b.x1 + by.x, b.y1 + by.y});
}

std::vector<Vec2> QuadraticCurve(Vec2 a, Vec2 control, Vec2 b, int segments)
{
    std::vector<Vec2> pts;
    for (int i = 0; i <= segments; ++i)
    {
        const float t = float(i) / segments;
        pts.push_back(Lerp(Lerp(a, control, t), Lerp(control, b, t), t));
    }
    return pts;
}

std::vector<Vec2> CubicCurve(Vec2 a, Vec2 c1, Vec2 c2, Vec2 b, int segments)
{
    std::vector<Vec2> pts;
    for (int i = 0; i <= segments; ++i)
    {
        const float t = float(i) / segments, u = 1 - t;
        // The four weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
        pts.push_back(a * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + b * (t * t * t));
    }
    return pts;
}

std::vector<Vec2> ArcPoints(Vec2 center, float rx, float ry, float from, float to, int segments)
{
    std::vector<Vec2> pts;
    // The inclusive bound yields both end points; `segments` must be at least 1 because it is the
    // divisor.
    for (int i = 0; i <= segments; ++i)
    {
        const float a = LerpF(from, to, float(i) / segments);
        pts.push_back({center.x + rx * std::cos(a), center.y + ry * std::sin(a)});
    }
    return pts;
}

} // namespace assetgen
