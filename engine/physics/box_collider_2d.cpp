/*
 * Builds a single Box2D polygon from a width and a height. SetSize stores a checked size and
 * reports a real change through ShapeChanged; CreateFixtures scales the stored size into the
 * body's frame.
 */
#include "engine/physics/box_collider_2d.h"

#include <box2d/box2d.h>
#include <cmath>

namespace engine
{

void BoxCollider2D::SetSize(Vec2 size)
{
    size.x = physics_detail::CheckedNonNegative(size.x, _size.x, "BoxCollider2D width");
    size.y = physics_detail::CheckedNonNegative(size.y, _size.y, "BoxCollider2D height");
    if (size == _size)
        return;
    _size = size;
    ShapeChanged();
}

void BoxCollider2D::CreateFixtures(b2Body& body, b2FixtureDef& def, const physics_detail::ShapeFrame& frame,
                                   std::vector<b2Fixture*>& out) const
{
    const Vec2 scale = frame.AbsScale();
    // SetAsBox takes half extents: a width of 2 under a world scale of 3 gives hx = 3.
    const float hx = 0.5f * _size.x * scale.x;
    const float hy = 0.5f * _size.y * scale.y;
    const Vec2 centre = frame.ToBody(Offset());
    // Box2D's polygons need a real area; below its linear slop the solver misbehaves.
    if (!(hx >= b2_linearSlop) || !(hy >= b2_linearSlop) || !std::isfinite(hx) || !std::isfinite(hy) ||
        !std::isfinite(centre.x) || !std::isfinite(centre.y))
    {
        ReportDegenerateShape("its width or height in the world is below 1 cm");
        return;
    }
    b2PolygonShape shape;
    shape.SetAsBox(hx, hy, b2Vec2(centre.x, centre.y), frame.AngleRadians());
    // CreateFixture clones the shape, so a local is enough, but def.shape must not be read after
    // this method returns.
    def.shape = &shape;
    out.push_back(body.CreateFixture(&def));
}

} // namespace engine
