/** @file
 * Bookkeeping that ties a Box2D body to a scene object's transform (internal to the physics
 * layer): affine transforms of the object tree, the pose last exchanged with Box2D, and the
 * cached list of contact listeners of an object.
 *
 * Transforms carry no change counter, so the physics world notices game code moving an object
 * by comparing its local pose and its parent's world pose with what it last wrote or read.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

#include <cstdint>
#include <utility>
#include <vector>

class b2Body;

namespace engine
{

class ContactListener2D;

namespace physics_detail
{

/// A 3×3 linear part (row-major) and a translation: position, rotation and scale of a chain
/// of transforms, skew included.
struct Affine
{
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec3 t;

    static Affine FromTrs(Vec3 position, Quat rotation, Vec3 scale);
    Affine operator*(const Affine& o) const;
    Vec3 Apply(Vec3 v) const;
    /// The inverse; a singular part (a zero scale) maps to zero like `Transform` does.
    Affine Inverse() const;
    bool operator==(const Affine&) const = default;
};

/// z rotation of a quaternion, radians.
float ZRadians(Quat q);
/// A rotation about z by `radians`.
Quat FromZRadians(float radians);

/// World pose of an object's parent (identity at a root).
struct ParentPose
{
    ObjectId parent;
    Affine world;
    Affine inverse;
    Quat rotation;
    Quat inverseRotation;
    Vec3 lossyScale = Vec3::One();

    /// True when both describe the same parent at the same place.
    bool SameAs(const ParentPose& o) const { return parent == o.parent && world == o.world; }
};

ParentPose ComputeParentPose(const SceneObject* parent);

/// Parent poses within one pass over the bodies (siblings share their parent's).
class ParentPoseCache
{
public:
    const ParentPose& Get(const SceneObject* parent);
    void Clear() { _valid = false; }

private:
    const SceneObject* _last = nullptr;
    bool _valid = false;
    ParentPose _pose;
};

/// The pose last exchanged between a Box2D body and its object's transform.
struct BodySync
{
    b2Body* body = nullptr;
    Vec3 localPosition;
    Quat localRotation;
    ParentPose parentPose;
    /// Lossy scale of the body's object at the last sync (colliders' sizes follow it).
    Vec3 worldScale = Vec3::One();
    /// World z of the object, kept while Box2D moves it in x and y.
    float worldZ = 0.0f;
    Quat worldRotation;
    /// Box2D's pose at the last exchange (metres, radians).
    float bodyX = 0.0f;
    float bodyY = 0.0f;
    float bodyAngle = 0.0f;
};

/// Where a collider's shape sits in its body's frame: the chain of transforms from the
/// collider's object up to the body's object, and the world scale of the body's object.
struct ShapeFrame
{
    Vec3 bodyScale = Vec3::One();
    Affine chain;
    Quat chainRotation;
    Vec3 chainScale = Vec3::One();
    /// The collider object's own local pose, for the quick check of a collider that sits
    /// directly below its body's object.
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::One();

    /// A point of the collider object's local space in the body's frame (metres).
    Vec2 ToBody(Vec2 local) const
    {
        const Vec3 q = chain.Apply({local.x, local.y, 0.0f});
        return {q.x * bodyScale.x, q.y * bodyScale.y};
    }
    /// |world scale| of the collider's object in x and y.
    Vec2 AbsScale() const;
    /// Rotation of the collider's object relative to the body (radians).
    float AngleRadians() const { return ZRadians(chainRotation); }
    bool SameGeometry(const ShapeFrame& o) const { return bodyScale == o.bodyScale && chain == o.chain; }
};

/// The components of one object that implement `ContactListener2D`, rebuilt when the object's
/// component list changes (components are only ever appended, and removed at a frame's end).
class ListenerCache
{
public:
    struct Entry
    {
        ObjectId id;
        Component* component;
        ContactListener2D* listener;
    };

    /// The listeners of `object` (the object this cache belongs to), checked once per physics
    /// step: within a step an entry's component stays in memory (it is freed at the frame's
    /// end at the earliest), and a listener added by a callback is heard from the next step.
    const std::vector<Entry>& For(const SceneObject& object, std::uint64_t step)
    {
        if (step == _checkedStep)
            return _entries;
        _checkedStep = step;
        const int count = object.ComponentCount();
        if (count != _componentCount || (count > 0 && object.ComponentAt(count - 1).Id() != _lastComponent))
            Rebuild(object);
        return _entries;
    }
    void Reset() { *this = ListenerCache(); }

private:
    void Rebuild(const SceneObject& object);

    std::uint64_t _checkedStep = ~std::uint64_t{0};
    int _componentCount = -1;
    ObjectId _lastComponent;
    std::vector<Entry> _entries;
};

/// A setting that must be a finite number of 0 or more: a negative value becomes 0 and a value
/// that is not a number keeps `current`, each with a logged warning naming `what`.
float CheckedNonNegative(float value, float current, const char* what);

/// Where a touching collider's callbacks go in the current step: its body's object, then its
/// own object when that is another one, with their listeners (worked out once per step).
struct ColliderReceivers
{
    std::uint64_t step = ~std::uint64_t{0};
    SceneObject* objects[2] = {nullptr, nullptr};
    const std::vector<ListenerCache::Entry>* entries[2] = {nullptr, nullptr};
    bool anyone = false;
};

} // namespace physics_detail
} // namespace engine
