/** @file
 * `BoxCollider2D`: a rectangle centred on the offset, turning and scaling with its object.
 */
#pragma once

#include "engine/physics/collider_2d.h"

namespace engine
{

class BoxCollider2D : public Collider2D
{
public:
    BoxCollider2D() = default;
    BoxCollider2D(const BoxCollider2D&) = default;

    /// Width and height in the object's local units.
    Vec2 Size() const { return _size; }
    void SetSize(Vec2 size);

protected:
    void CreateFixtures(b2Body& body, b2FixtureDef& def, const physics_detail::ShapeFrame& frame,
                        std::vector<b2Fixture*>& out) const override;

private:
    Vec2 _size{1.0f, 1.0f};
};

} // namespace engine
