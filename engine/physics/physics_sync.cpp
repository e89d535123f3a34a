/*
 * Supplies the maths and small caches that link scene transforms to Box2D bodies.
 * ComputeParentPose composes a parent chain into one pose with its inverse, built on Affine, and
 * ParentPoseCache keeps the latest result. Other helpers convert between quaternions and angles
 * about z, collect an object's contact listeners and check the numbers passed to collider setters.
 */
#include "engine/physics/physics_sync.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/contact_listener_2d.h"

#include <cmath>
#include <numbers>
#include <string>

namespace engine::physics_detail
{

// Builds a row-major matrix that scales, then rotates, then translates, which is why each column
// carries one scale factor. The quaternion must be of unit length. A quarter turn about z with
// scale (2, 1, 1) sends (1, 0, 0) to (0, 2, 0) plus p.
Affine Affine::FromTrs(Vec3 p, Quat q, Vec3 s)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Affine a;
    a.m[0] = (1.0f - 2.0f * (yy + zz)) * s.x;
    a.m[1] = 2.0f * (xy - wz) * s.y;
    a.m[2] = 2.0f * (xz + wy) * s.z;
    a.m[3] = 2.0f * (xy + wz) * s.x;
    a.m[4] = (1.0f - 2.0f * (xx + zz)) * s.y;
    a.m[5] = 2.0f * (yz - wx) * s.z;
    a.m[6] = 2.0f * (xz - wy) * s.x;
    a.m[7] = 2.0f * (yz + wx) * s.y;
    a.m[8] = (1.0f - 2.0f * (xx + yy)) * s.z;
    a.t = p;
    return a;
}

// The product applies o first and this second, so o's translation has to pass through this
// transform.
Affine Affine::operator*(const Affine& o) const
{
    Affine r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row * 3 + col] =
                m[row * 3] * o.m[col] + m[row * 3 + 1] * o.m[3 + col] + m[row * 3 + 2] * o.m[6 + col];
    r.t = Apply(o.t);
    return r;
}

Vec3 Affine::Apply(Vec3 v) const
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z + t.x, m[3] * v.x + m[4] * v.y + m[5] * v.z + t.y,
            m[6] * v.x + m[7] * v.y + m[8] * v.z + t.z};
}

Affine Affine::Inverse() const
{
    const float c0 = m[4] * m[8] - m[5] * m[7];
    const float c1 = m[5] * m[6] - m[3] * m[8];
    const float c2 = m[3] * m[7] - m[4] * m[6];
    const float det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    Affine r;
    // A scale of 0 on one axis makes the determinant 0; the matrix part is then all zeros rather
    // than infinities or NaN.
    if (det == 0.0f)
    {
        for (float& v : r.m)
            v = 0.0f;
        return r;
    }
    const float inv = 1.0f / det;
    r.m[0] = c0 * inv;
    r.m[1] = (m[2] * m[7] - m[1] * m[8]) * inv;
    r.m[2] = (m[1] * m[5] - m[2] * m[4]) * inv;
    r.m[3] = c1 * inv;
    r.m[4] = (m[0] * m[8] - m[2] * m[6]) * inv;
    r.m[5] = (m[2] * m[3] - m[0] * m[5]) * inv;
    r.m[6] = c2 * inv;
    r.m[7] = (m[1] * m[6] - m[0] * m[7]) * inv;
    r.m[8] = (m[0] * m[4] - m[1] * m[3]) * inv;
    // The inverse translation is the old one passed through the inverted matrix and negated, so
    // that applying both transforms returns the starting point.
    r.t = -Vec3{r.m[0] * t.x + r.m[1] * t.y + r.m[2] * t.z, r.m[3] * t.x + r.m[4] * t.y + r.m[5] * t.z,
                r.m[6] * t.x + r.m[7] * t.y + r.m[8] * t.z};
    return r;
}

ParentPose ComputeParentPose(const SceneObject* parent)
{
    ParentPose pose;
    if (!parent)
        return pose;
    // From the root down, as `Transform` composes them.
    const SceneObject* chain[64];
    // The walk covers at most 64 objects, counted from the parent upwards.
    int depth = 0;
    for (const SceneObject* o = parent; o && depth < 64; o = o->Parent())
        chain[depth++] = o;
    // chain[0] is the parent itself, so counting down starts at the topmost object. For a root
    // with scale 2 and a child at x = 3, the child's origin lands at x = 6.
    for (int i = depth - 1; i >= 0; --i)
    {
        const Transform& t = chain[i]->GetTransform();
        pose.world = pose.world * Affine::FromTrs(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
        pose.rotation = pose.rotation * t.LocalRotation();
        // Multiplied axis by axis without regard to rotation, so this can differ from the scale
        // contained in world.
        pose.lossyScale = Vec3::Scale(pose.lossyScale, t.LocalScale());
    }
    pose.parent = parent->Id();
    pose.inverse = pose.world.Inverse();
    pose.inverseRotation = pose.rotation.Inverse();
    return pose;
}

const ParentPose& ParentPoseCache::Get(const SceneObject* parent)
{
    // One entry is enough for consecutive requests with the same parent. The test compares
    // pointers, so a parent that has moved since is not noticed here.
    if (!_valid || parent != _last)
    {
        _pose = ComputeParentPose(parent);
        _last = parent;
        _valid = true;
    }
    return _pose;
}

float ZRadians(Quat q)
{
    // For a pure z rotation, z and w are the sine and cosine of half the angle: z = w = 0.7071
    // gives 2 × π/4 = π/2. The result can lie outside ±π.
    if (std::abs(q.x) < 1e-6f && std::abs(q.y) < 1e-6f)
        return 2.0f * std::atan2(q.z, q.w);
    return q.ZDegrees() * (std::numbers::pi_v<float> / 180.0f);
}

Quat FromZRadians(float radians)
{
    return {0.0f, 0.0f, std::sin(radians * 0.5f), std::cos(radians * 0.5f)};
}

Vec2 ShapeFrame::AbsScale() const
{
    // Mirroring gives a negative scale, but a shape needs positive sizes: -2 × 1.5 becomes 3.
    return {std::abs(bodyScale.x * chainScale.x), std::abs(bodyScale.y * chainScale.y)};
}

void ListenerCache::Rebuild(const SceneObject& object)
{
    const int count = object.ComponentCount();
    _entries.clear();
    for (int i = 0; i < count; ++i)
    {
        Component& c = object.ComponentAt(i);
        if (!c.IsAlive())
            continue;
        // The listener is a mixin unrelated to Component, so finding it takes a dynamic_cast
        // across the object's bases.
        if (auto* listener = dynamic_cast<ContactListener2D*>(&c))
            _entries.push_back({c.Id(), &c, listener});
    }
    // The count includes skipped components, and the id is that of the last component whether or
    // not it listens.
    _componentCount = count;
    _lastComponent = count > 0 ? object.ComponentAt(count - 1).Id() : ObjectId{};
}

float CheckedNonNegative(float value, float current, const char* what)
{
    // Tested before the sign, so negative infinity keeps the current value instead of becoming 0.
    // With 0.4 current, NaN gives 0.4, -1 gives 0 and 2 gives 2.
    if (!std::isfinite(value))
    {
        DebugLog::LogWarning(std::string(what) + " must be a finite number; kept " + std::to_string(current));
        return current;
    }
    if (value < 0.0f)
    {
        DebugLog::LogWarning(std::string(what) + " cannot be negative; set to 0");
        return 0.0f;
    }
    return value;
}

} // namespace engine::physics_detail
