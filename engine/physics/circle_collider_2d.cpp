/*
 * Builds a single Box2D circle whose radius follows the larger scale axis, since a circle cannot
 * stretch into an ellipse. EffectiveRadius applies that rule to the current transform and
 * CreateFixtures to the frame it is given, so the two must change together.
 */
#include "engine/physics/circle_collider_2d.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>

namespace engine
{

void CircleCollider2D::SetRadius(float radius)
{
    radius = physics_detail::CheckedNonNegative(radius, _radius, "CircleCollider2D radius");
    if (radius == _radius)
        return;
    _radius = radius;
    ShapeChanged();
}

float CircleCollider2D::EffectiveRadius() const
{
    const Vec3 scale = GetTransform().LossyScale();
    // Radius 0.5 under scale (-2, 3) gives 0.5 × 3 = 1.5; a mirrored axis counts by its size.
    return _radius * std::max(std::abs(scale.x), std::abs(scale.y));
}

void CircleCollider2D::CreateFixtures(b2Body& body, b2FixtureDef& def,
                                      const physics_detail::ShapeFrame& frame,
                                      std::vector<b2Fixture*>& out) const
{
    const Vec2 scale = frame.AbsScale();
    const Vec2 centre = frame.ToBody(Offset());
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    shape.m_radius = _radius * std::max(scale.x, scale.y);
    // The negated comparison also rejects a NaN radius.
    if (!(shape.m_radius > 0.0f) || !std::isfinite(shape.m_radius) || !shape.m_p.IsValid())
    {
        ReportDegenerateShape("its radius in the world is not above 0");
        return;
    }
    def.shape = &shape;
    out.push_back(body.CreateFixture(&def));
}

} // namespace engine
