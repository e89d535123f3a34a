/** @file
 * Paints: what colour a fill takes at each point (solid, gradients, procedural).
 */
#pragma once

#include "tools/assetgen/raster_types.h"

#include <functional>
#include <vector>

namespace assetgen
{

struct GradientStop
{
    float t;
    Color color;
};

class Paint
{
public:
    using Source = std::function<Color(Vec2)>;

    Paint(Color solid) : _solid(solid), _isSolid(true) {}
    Paint(Source source) : _source(std::move(source)) {}

    Color operator()(Vec2 p) const { return _isSolid ? _solid : _source(p); }

private:
    Source _source;
    Color _solid{};
    bool _isSolid = false;
};

/// The colour of a stop list at t (clamped to the first and last stop).
Color SampleStops(const std::vector<GradientStop>& stops, float t);

/// A gradient along the line from `from` (t = 0) to `to` (t = 1).
Paint LinearGradient(Vec2 from, Vec2 to, std::vector<GradientStop> stops);
/// A gradient by distance from `center`: t = 0 at the centre, 1 at `radius`.
Paint RadialGradient(Vec2 center, float radius, std::vector<GradientStop> stops);
/// An elliptical radial gradient (radii rx, ry, turned by `radians`).
Paint EllipticGradient(Vec2 center, float rx, float ry, float radians, std::vector<GradientStop> stops);

} // namespace assetgen
