/** @file
 * Gradient paints.
 */
#include "tools/assetgen/paint.h"

namespace assetgen
{

// Each gradient reduces a point to one number t and hands it to SampleStops, which expects the
// stops in ascending t. The returned paints own their stop lists, so they can outlive the
// caller's.
Color SampleStops(const std::vector<GradientStop>& stops, float t)
{
    if (stops.empty())
        return {};
    if (t <= stops.front().t)
        return stops.front().color;
    // Two stops sharing a t make a hard edge: exactly at t the earlier colour wins, just past it
    // blending starts from the later one.
    for (size_t i = 1; i < stops.size(); ++i)
    {
        if (t <= stops[i].t)
        {
            const float span = stops[i].t - stops[i - 1].t;
            const float u = span > 0 ? (t - stops[i - 1].t) / span : 1.0f;
            return Mix(stops[i - 1].color, stops[i].color, u);
        }
    }
    return stops.back().color;
}

Paint LinearGradient(Vec2 from, Vec2 to, std::vector<GradientStop> stops)
{
    const Vec2 axis = to - from;
    // When `from` equals `to`, this floor avoids 0/0 and every point gets t = 0.
    const float len2 = std::max(Dot(axis, axis), 1e-6f);
    return Paint([=, s = std::move(stops)](Vec2 p) { return SampleStops(s, Dot(p - from, axis) / len2); });
}

Paint RadialGradient(Vec2 center, float radius, std::vector<GradientStop> stops)
{
    return Paint([=, s = std::move(stops)](Vec2 p) { return SampleStops(s, Length(p - center) / radius); });
}

Paint EllipticGradient(Vec2 center, float rx, float ry, float radians, std::vector<GradientStop> stops)
{
    return Paint(
        [=, s = std::move(stops)](Vec2 p)
        {
            const Vec2 q = Rotate(p - center, -radians);
            return SampleStops(s, Length({q.x / rx, q.y / ry}));
        });
}

} // namespace assetgen
