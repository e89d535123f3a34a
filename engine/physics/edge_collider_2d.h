/** @file
 * `EdgeCollider2D`: an open line through a list of points (walls and floors). Edges have no
 * area, so they give a body no mass; they collide from both sides.
 */
#pragma once

#include "engine/physics/collider_2d.h"

#include <vector>

namespace engine
{

class EdgeCollider2D : public Collider2D
{
public:
    EdgeCollider2D() = default;
    EdgeCollider2D(const EdgeCollider2D&) = default;

    /// In the object's local units, shifted by the offset.
    const std::vector<Vec2>& Points() const { return _points; }
    /// At least two points, each more than 5 mm from the one before it in the world
    /// (closer ones are dropped when the fixture is made).
    void SetPoints(std::vector<Vec2> points);

protected:
    void CreateFixtures(b2Body& body, b2FixtureDef& def, const physics_detail::ShapeFrame& frame,
                        std::vector<b2Fixture*>& out) const override;

private:
    std::vector<Vec2> _points{{-0.5f, 0.0f}, {0.5f, 0.0f}};
};

} // namespace engine
