/*
 * Computes the inverse, rotation and combined transforms of Affine2.
 */
#include "engine/render/render_types.h"

#include <cmath>
#include <numbers>

namespace engine
{

Affine2 Affine2::Inverse() const
{
    const float det = a * d - b * c;
    // A collapsed transform, such as scale (0, 1) with det 0, has no inverse; identity avoids
    // dividing by zero.
    if (std::fabs(det) < 1e-12f)
        return Identity();
    const float inv = 1.0f / det;
    const float ia = d * inv;
    const float ib = -b * inv;
    const float ic = -c * inv;
    const float id = a * inv;
    // The new translation is the old one sent through the inverted axes and negated.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine2 Affine2::Rotation(float degrees)
{
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(r);
    const float sn = std::sin(r);
    return {cs, sn, -sn, cs, 0.0f, 0.0f};
}

Affine2 Affine2::TRS(Vec2 translation, float degrees, Vec2 scale)
{
    // Both factors have zero translation, so it can be assigned afterwards.
    Affine2 m = Rotation(degrees) * Scaling(scale);
    m.tx = translation.x;
    m.ty = translation.y;
    return m;
}

} // namespace engine
