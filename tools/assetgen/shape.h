/** @file
 * Shapes as signed distance functions in design units (negative inside), with a bounding box.
 *
 * The canvas turns the distance into anti-aliased coverage, so every primitive here gets
 * smooth edges and soft (feathered) fills for free. Combinations use min/max, which keeps the
 * distance exact outside and close enough at the seams for one pixel of anti-aliasing.
 */
#pragma once

#include "tools/assetgen/raster_types.h"

#include <functional>
#include <vector>

namespace assetgen
{

class Shape
{
public:
    using Distance = std::function<float(Vec2)>;

    Shape(Distance sdf, Rect bounds) : _sdf(std::move(sdf)), _bounds(bounds) {}

    float operator()(Vec2 p) const { return _sdf(p); }
    const Rect& Bounds() const { return _bounds; }

private:
    Distance _sdf;
    Rect _bounds;
};

// [SECTION] Primitives
Shape Circle(Vec2 center, float radius);
/// An ellipse turned by `radians` about its centre.
Shape Ellipse(Vec2 center, float rx, float ry, float radians = 0);
/// A box of half size (hx, hy) with rounded corners, turned by `radians`.
Shape RoundedBox(Vec2 center, float hx, float hy, float cornerRadius, float radians = 0);
/// A closed polygon (either winding).
Shape Polygon(std::vector<Vec2> points);
/// A line segment with round ends, `width` thick.
Shape Segment(Vec2 a, Vec2 b, float width);
/// An open path with round joins and ends, `width` thick.
Shape Polyline(std::vector<Vec2> points, float width);
/// A regular star with `points` tips; `rotation` turns the first tip from straight up.
Shape Star(Vec2 center, float outer, float inner, int points, float rotation = 0);
/// A regular polygon with `sides` corners, the first straight up plus `rotation`.
Shape RegularPolygon(Vec2 center, float radius, int sides, float rotation = 0);
/// A ring (circle outline) of the given width.
Shape Ring(Vec2 center, float radius, float width);
/// An open arc of a circle from `from` to `to` radians (clockwise), `width` thick.
Shape Arc(Vec2 center, float radius, float from, float to, float width);
/// A heart whose top notch is at `center` - size/4 and whose tip points down.
Shape Heart(Vec2 center, float size);
/// A half-plane: inside where Dot(p - point, normal) < 0.
Shape HalfPlane(Vec2 point, Vec2 normal);

// [SECTION] Combinations
Shape Union(const Shape& a, const Shape& b);
Shape Intersect(const Shape& a, const Shape& b);
/// `a` with `b` cut out.
Shape Subtract(const Shape& a, const Shape& b);
/// Grows the shape by `d` (shrinks for negative d); rounds convex corners.
Shape Offset(const Shape& s, float d);
/// The outline of the shape's edge, `width` thick and centred on it.
Shape Outline(const Shape& s, float width);
/// The shape turned about `pivot` by `radians`.
Shape Rotated(const Shape& s, Vec2 pivot, float radians);
Shape Translated(const Shape& s, Vec2 by);

// [SECTION] Path helpers
/// Points along a quadratic Bezier curve, `segments` + 1 of them.
std::vector<Vec2> QuadraticCurve(Vec2 a, Vec2 control, Vec2 b, int segments = 16);
/// Points along a cubic Bezier curve.
std::vector<Vec2> CubicCurve(Vec2 a, Vec2 c1, Vec2 c2, Vec2 b, int segments = 24);
/// Points along a circular arc from `from` to `to` radians.
std::vector<Vec2> ArcPoints(Vec2 center, float rx, float ry, float from, float to, int segments = 24);

} // namespace assetgen
