/** @file
 * `CircleCollider2D`: a circle whose radius follows the world scale of its object.
 */
#pragma once

#include "engine/physics/collider_2d.h"

namespace engine
{

class CircleCollider2D : public Collider2D
{
public:
    CircleCollider2D() = default;
    CircleCollider2D(const CircleCollider2D&) = default;

    /// In the object's local units; the world radius is `EffectiveRadius()`.
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    /// Metres: the radius × the largest |world scale| of the object in x and y.
    float EffectiveRadius() const;

protected:
    void CreateFixtures(b2Body& body, b2FixtureDef& def, const physics_detail::ShapeFrame& frame,
                        std::vector<b2Fixture*>& out) const override;

private:
    float _radius = 0.5f;
};

} // namespace engine
