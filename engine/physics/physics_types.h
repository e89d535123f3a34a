/** @file
 * Records and enums of the 2D physics layer: body types and what a contact callback hears.
 *
 * Units: metres, kilograms, seconds; angles in degrees. Box2D is happiest with moving bodies
 * between about 0.1 and 10 metres across, so scenes keep their fruit sizes in that range.
 */
#pragma once

#include "engine/core/handle.h"
#include "engine/core/math_types.h"

#include <array>

namespace engine
{

class SceneObject;
class Collider2D;
class RigidBody2D;

enum class RigidBodyType2D
{
    Dynamic,   ///< moved by gravity, forces and contacts
    Kinematic, ///< moved only by its velocity or by its transform; holds still when switched to
    Static,    ///< never moves by itself
};

/// One point of a touching pair, in world space.
struct ContactPoint2D
{
    Vec2 point;
    /// Unit normal pointing from the other collider towards the receiving one.
    Vec2 normal;
    /// Metres; negative when the shapes overlap.
    float separation = 0.0f;
    /// Impulse the solver applied along the normal in the last step (N·s).
    float normalImpulse = 0.0f;
};

/// What a collision callback hears about the other side of a touching pair.
struct Collision2D
{
    /// Box2D keeps at most two points per touching pair.
    static constexpr int MAX_CONTACTS = 2;

    /// The other body's object: the object that carries its rigid body, or the other
    /// collider's own object when that collider has no rigid body.
    Handle<SceneObject> object;
    Handle<Collider2D> collider;      ///< the other collider
    Handle<RigidBody2D> rigidBody;    ///< the other rigid body; empty for a collider without one
    Handle<Collider2D> ownCollider;   ///< the receiving side's collider
    Handle<RigidBody2D> ownRigidBody; ///< the receiving side's rigid body, if any

    std::array<ContactPoint2D, MAX_CONTACTS> contacts{};
    /// Number of valid entries in `contacts`; 0 in an exit callback.
    int contactCount = 0;
    /// Velocity of the other body relative to the receiving one at the first contact point
    /// (m/s). An enter callback has the speed of the impact, from before the step solved it;
    /// the other callbacks have the velocities after the step.
    Vec2 relativeVelocity;

    /// The other body's object, or nullptr when it is gone.
    SceneObject* GetObject() const { return object.Get(); }
};

} // namespace engine
