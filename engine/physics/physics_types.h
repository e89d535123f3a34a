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

/// What a collision callback hears about the other side of a touching pair. The contact
/// points and the relative velocity are worked out when first asked for (most callbacks only
/// look at the other object). The record a callback receives is valid until it returns; a
/// copy keeps what the callback saw.
class Collision2D
{
public:
    /// Box2D keeps at most two points per touching pair.
    static constexpr int MAX_CONTACTS = 2;

    Collision2D() = default;
    Collision2D(const Collision2D& other);
    Collision2D& operator=(const Collision2D& other);

    /// The other body's object: the object that carries its rigid body, or the other
    /// collider's own object when that collider has no rigid body.
    Handle<SceneObject> object;
    Handle<Collider2D> collider;      ///< the other collider
    Handle<RigidBody2D> rigidBody;    ///< the other rigid body; empty for a collider without one
    Handle<Collider2D> ownCollider;   ///< the receiving side's collider
    Handle<RigidBody2D> ownRigidBody; ///< the receiving side's rigid body, if any

    /// The other body's object, or nullptr when it is gone.
    SceneObject* GetObject() const { return object.Get(); }

    /// Points where the pair touches: 1 or 2 while touching, 0 in an exit callback.
    int ContactCount() const;
    /// Point `index` (0 until ContactCount() - 1); a default point outside that range.
    ContactPoint2D GetContact(int index) const;
    /// Velocity of the other body relative to the receiving one at the first contact point
    /// (m/s). An enter callback has the speed of the impact, from before the step solved it;
    /// the other callbacks have the velocities after the step.
    Vec2 RelativeVelocity() const;

private:
    friend class PhysicsWorld;

    void Settle() const;

    mutable std::array<ContactPoint2D, MAX_CONTACTS> _contacts{};
    mutable int _contactCount = 0;
    mutable Vec2 _relativeVelocity;
    /// The Box2D contact (a b2Contact) while the callback runs and nothing is worked out yet.
    mutable const void* _source = nullptr;
    bool _ownIsFixtureA = false; ///< which end of the Box2D contact the receiver is
    bool _velocityKnown = false; ///< the relative velocity was given (an impact, an exit)
};

} // namespace engine
