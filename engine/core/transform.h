/** @file
 * `Transform`: an object's position, rotation and scale relative to its parent, and the
 * conversions between its local space and the world.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"

namespace engine
{

class Transform : public Component
{
public:
    Transform() { m_frameCalls = false; }
    Transform(const Transform&) = default;

    Vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p) { _localPosition = p; }
    Quat LocalRotation() const { return _localRotation; }
    void SetLocalRotation(Quat q) { _localRotation = q; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec3 s) { _localScale = s; }
    Vec3 LocalEulerAngles() const { return _localRotation.EulerDegrees(); }
    void SetLocalEulerAngles(Vec3 degrees) { _localRotation = Quat::FromEuler(degrees); }

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 EulerAngles() const { return Rotation().EulerDegrees(); }
    /// World scale, ignoring skew from rotated non-uniform parents.
    Vec3 LossyScale() const;

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation().Rotate(local); }
    Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse().Rotate(world); }
    void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }

    /// The parent's transform, or nullptr at a root.
    Transform* ParentTransform() const;

private:
    Vec3 _localPosition;
    Quat _localRotation;
    Vec3 _localScale = Vec3::One();
};

} // namespace engine
