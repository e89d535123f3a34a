/*
 * World values are not stored: each query climbs the parent chain and combines local values on the
 * way. An ancestor's change therefore shows at once. World setters convert back into the parent's
 * space and store the local result.
 */
#include "engine/core/transform.h"

#include "engine/core/scene_object.h"

namespace engine
{
namespace
{
// A zero scale cannot be undone, so that axis gives 0: 6 by 3 is 2, 6 by 0 is 0.
Vec3 SafeDivide(Vec3 v, Vec3 s)
{
    auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
} // namespace

Transform* Transform::ParentTransform() const
{
    SceneObject* parent = GetObject().Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

Vec3 Transform::TransformPoint(Vec3 local) const
{
    // Scale, then rotate, then move: unrotated, x = 1 with scale 2 at position 5 gives 7.
    const Vec3 inParent = _localPosition + _localRotation.Rotate(Vec3::Scale(local, _localScale));
    const Transform* parent = ParentTransform();
    return parent ? parent->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const
{
    const Transform* parent = ParentTransform();
    const Vec3 inParent = parent ? parent->InverseTransformPoint(world) : world;
    // Undoes those steps in reverse: 7 - 5 = 2, and 2 / 2 = 1.
    return SafeDivide(_localRotation.Inverse().Rotate(inParent - _localPosition), _localScale);
}

Vec3 Transform::Position() const
{
    const Transform* parent = ParentTransform();
    return parent ? parent->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vec3 world)
{
    const Transform* parent = ParentTransform();
    _localPosition = parent ? parent->InverseTransformPoint(world) : world;
}

Quat Transform::Rotation() const
{
    const Transform* parent = ParentTransform();
    return parent ? parent->Rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(Quat world)
{
    const Transform* parent = ParentTransform();
    // World is parent times local, so the parent's inverse goes on the left.
    _localRotation = parent ? parent->Rotation().Inverse() * world : world;
}

Vec3 Transform::LossyScale() const
{
    const Transform* parent = ParentTransform();
    return parent ? Vec3::Scale(parent->LossyScale(), _localScale) : _localScale;
}

} // namespace engine
