/** @file
 * `RigidBody2D`: the Box2D body of an object. Colliders on the object and below it (down to
 * the next rigid body) become its fixtures.
 *
 * The Box2D body exists while the object is active: it is made at the creation step (a clone
 * of a template gets a body of its own), removed when the object is deactivated or destroyed,
 * and made again on activation. Switching the component off keeps the body but takes it out
 * of the simulation, as `SetSimulated(false)` does.
 *
 * Units: metres, kilograms, seconds; angles in degrees.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_sync.h"
#include "engine/physics/physics_types.h"

#include <vector>

namespace engine
{

class Collider2D;

class RigidBody2D : public Component
{
public:
    RigidBody2D() { m_frameCalls = false; }
    /// A clone keeps the settings and gets its own Box2D body when it is first active.
    RigidBody2D(const RigidBody2D& other);
    ~RigidBody2D() override;

    RigidBodyType2D BodyType() const { return _settings.type; }
    /// Takes effect now, or after the callbacks when called from one. A body switched to
    /// kinematic stops (its velocity becomes zero) and holds still.
    void SetBodyType(RigidBodyType2D type);
    bool IsKinematic() const { return _settings.type == RigidBodyType2D::Kinematic; }

    /// m/s of the centre of mass.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 velocity);
    /// Degrees per second, counter-clockwise.
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    /// Newtons at the centre of mass, for the next step only.
    void AddForce(Vec2 force);
    /// N·s at the centre of mass: the velocity changes at once by impulse / mass. Only a
    /// dynamic body responds.
    void AddImpulse(Vec2 impulse);
    /// N·m for the next step only.
    void AddTorque(float torque);

    /// Kilograms: from the colliders' densities and areas, or the value set by `SetMass`.
    float Mass() const;
    /// A mass of its own (kg, above 0); the rotational inertia scales with it.
    void SetMass(float kilograms);
    /// Back to the mass from the colliders' densities.
    void SetAutoMass();
    bool UsesAutoMass() const { return _settings.autoMass; }

    float GravityScale() const { return _settings.gravityScale; }
    void SetGravityScale(float scale);
    /// 1/s; slows the body down in proportion to its velocity.
    float LinearDamping() const { return _settings.linearDamping; }
    void SetLinearDamping(float damping);
    float AngularDamping() const { return _settings.angularDamping; }
    void SetAngularDamping(float damping);
    bool FreezeRotation() const { return _settings.freezeRotation; }
    void SetFreezeRotation(bool freeze);
    /// False takes the body and its colliders out of the simulation (no contacts).
    bool Simulated() const { return _settings.simulated; }
    void SetSimulated(bool simulated);
    bool SleepingAllowed() const { return _settings.sleepingAllowed; }
    void SetSleepingAllowed(bool allowed);

    /// Centre of mass in the body's frame (metres from its origin, turning with it).
    Vec2 CenterOfMass() const;
    /// Puts the centre of mass at a point of the body's frame instead of the colliders' centroid.
    void SetCenterOfMass(Vec2 local);
    void ResetCenterOfMass();
    Vec2 WorldCenterOfMass() const;

    /// World position of the body's origin (metres) and its rotation (degrees).
    Vec2 Position() const;
    float Rotation() const;

    /// Box2D puts resting bodies to sleep and wakes them on contact, force or impulse.
    void WakeUp();
    void Sleep();
    bool IsAwake() const;
    bool IsSleeping() const { return !IsAwake(); }

    /// Colliders that are fixtures of this body now.
    int AttachedColliderCount() const { return static_cast<int>(_colliders.size()); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Collider2D;

    struct Settings
    {
        RigidBodyType2D type = RigidBodyType2D::Dynamic;
        bool autoMass = true;
        float mass = 1.0f;
        float gravityScale = 1.0f;
        float linearDamping = 0.0f;
        float angularDamping = 0.05f;
        bool freezeRotation = false;
        bool simulated = true;
        bool sleepingAllowed = true;
        bool centerOfMassSet = false;
        Vec2 centerOfMass;
    };

    void Touch();
    void ApplyMass();

    Settings _settings;

    // Run-time state, never copied.
    physics_detail::BodySync _sync;
    physics_detail::ListenerCache _listeners;
    std::vector<Collider2D*> _colliders; ///< attached colliders (they detach before they die)
    Vec2 _pendingVelocity;
    float _pendingAngularVelocity = 0.0f;
    Vec2 _pendingImpulse;
    int _index = -1;      ///< place in the world's body list while the Box2D body exists
    bool _live = false;   ///< the hooks say it belongs in the world
    bool _queued = false; ///< waiting in the world's list of changes
};

} // namespace engine
