#include "engine/physics/edge_collider_2d.h"

#include <box2d/box2d.h>
#include <cmath>

namespace engine
{

void EdgeCollider2D::SetPoints(std::vector<Vec2> points)
{
    _points = std::move(points);
    ShapeChanged();
}

void EdgeCollider2D::CreateFixtures(b2Body& body, b2FixtureDef& def, const physics_detail::ShapeFrame& frame,
                                    std::vector<b2Fixture*>& out) const
{
    // Box2D refuses vertices closer than its linear slop: drop them.
    std::vector<b2Vec2> vertices;
    vertices.reserve(_points.size());
    for (Vec2 p : _points)
    {
        const Vec2 v = frame.ToBody(p + Offset());
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            continue;
        const b2Vec2 b(v.x, v.y);
        if (!vertices.empty() && b2DistanceSquared(vertices.back(), b) <= b2_linearSlop * b2_linearSlop)
            continue;
        vertices.push_back(b);
    }
    if (vertices.size() < 2)
    {
        ReportDegenerateShape("it needs two points at least 5 mm apart in the world");
        return;
    }
    // One two-sided edge per segment: Box2D's chains collide from one side only, and a wall
    // must stop bodies from both.
    for (std::size_t i = 0; i + 1 < vertices.size(); ++i)
    {
        b2EdgeShape shape;
        shape.SetTwoSided(vertices[i], vertices[i + 1]);
        def.shape = &shape;
        out.push_back(body.CreateFixture(&def));
    }
}

} // namespace engine
