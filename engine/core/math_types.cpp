/*
 * Turns Euler angles in degrees into quaternions and back, and rotates vectors by them. The maths
 * assumes unit quaternions, which both factories produce. EulerDegrees undoes the y * x * z
 * product built in FromEuler, so the two must change together.
 */
#include "engine/core/math_types.h"

#include <numbers>

namespace engine
{
namespace
{
constexpr float DEG2RAD = std::numbers::pi_v<float> / 180.0f;
constexpr float RAD2DEG = 180.0f / std::numbers::pi_v<float>;
} // namespace

Quat Quat::FromZDegrees(float degrees)
{
    // A quaternion stores half the angle: 90 degrees gives z and w of about 0.7071 each.
    const float half = degrees * DEG2RAD * 0.5f;
    return {0.0f, 0.0f, std::sin(half), std::cos(half)};
}

Quat Quat::FromEuler(Vec3 d)
{
    const float cx = std::cos(d.x * DEG2RAD * 0.5f), sx = std::sin(d.x * DEG2RAD * 0.5f);
    const float cy = std::cos(d.y * DEG2RAD * 0.5f), sy = std::sin(d.y * DEG2RAD * 0.5f);
    const float cz = std::cos(d.z * DEG2RAD * 0.5f), sz = std::sin(d.z * DEG2RAD * 0.5f);
    const Quat qx{sx, 0, 0, cx};
    const Quat qy{0, sy, 0, cy};
    const Quat qz{0, 0, sz, cz};
    return qy * qx * qz;
}

Vec3 Quat::EulerDegrees() const
{
    // Inverse of FromEuler (y * x * z order); angles in 0..360 like an editor shows them.
    const float sinX = 2.0f * (w * x - y * z);
    float ax, ay, az;
    // With x at about ±90 degrees, the y and z turns share one axis and can't be told apart. The
    // whole turn goes to y: FromEuler({90, 30, 10}) reads back as about (90, 20, 0).
    if (std::abs(sinX) >= 0.9999f)
    {
        ax = std::copysign(std::numbers::pi_v<float> / 2.0f, sinX);
        ay = 2.0f * std::atan2(y, w);
        az = 0.0f;
    }
    else
    {
        ax = std::asin(sinX);
        ay = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
        az = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    }
    auto wrap = [](float deg)
    {
        // fmod keeps the sign, so -90 stays negative here and becomes 270 below.
        deg = std::fmod(deg, 360.0f);
        return deg < 0.0f ? deg + 360.0f : deg;
    };
    return {wrap(ax * RAD2DEG), wrap(ay * RAD2DEG), wrap(az * RAD2DEG)};
}

Vec3 Quat::Rotate(Vec3 v) const
{
    // v' = q v q^-1, expanded.
    const Vec3 u{x, y, z};
    const float s = w;
    const float dotUV = u.x * v.x + u.y * v.y + u.z * v.z;
    const float dotUU = u.x * u.x + u.y * u.y + u.z * u.z;
    const Vec3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return u * (2.0f * dotUV) + v * (s * s - dotUU) + cross * (2.0f * s);
}

} // namespace engine
