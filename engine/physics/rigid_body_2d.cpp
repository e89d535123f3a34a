/*
 * Keeps a rigid body's settings in the component and mirrors them onto a Box2D body while one
 * exists. Lifecycle hooks and changes of type or simulation go through Touch() to the physics
 * world, which carries them out at once or, during callbacks, after these end. Other setters write
 * straight to the live body; without one, velocities and impulses wait in pending fields and
 * getters answer from settings, pending values or the transform. Angles are degrees here and
 * radians in Box2D. Changes that affect mass, centre or inertia meet in ApplyMass(), which needs a
 * live dynamic body.
 */
#include "engine/physics/rigid_body_2d.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"

#include <box2d/box2d.h>
#include <cmath>
#include <numbers>

namespace engine
{
namespace
{
constexpr float DEG2RAD = std::numbers::pi_v<float> / 180.0f;
constexpr float RAD2DEG = 180.0f / std::numbers::pi_v<float>;

b2Vec2 ToB2(Vec2 v)
{
    return {v.x, v.y};
}
Vec2 FromB2(b2Vec2 v)
{
    return {v.x, v.y};
}

bool Finite(Vec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Refuses NaN and infinity with a warning, so the caller returns with its old value intact; a
// single NaN given to Box2D would spread through the solver to touching bodies.
bool CheckFinite(Vec2 v, const char* what)
{
    if (Finite(v))
        return true;
    DebugLog::LogWarning(std::string("RigidBody2D ") + what + " must be finite; ignored");
    return false;
}

bool CheckFinite(float v, const char* what)
{
    if (std::isfinite(v))
        return true;
    DebugLog::LogWarning(std::string("RigidBody2D ") + what + " must be finite; ignored");
    return false;
}
} // namespace

// Only the settings are copied: the Box2D body, pending motion and place in the world's lists stay
// with the original.
RigidBody2D::RigidBody2D(const RigidBody2D& other) : Component(other), _settings(other._settings)
{
}

RigidBody2D::~RigidBody2D()
{
    // The world holds raw pointers to bodies it lists or has queued, so they must be dropped
    // before this memory goes.
    if (_index >= 0 || _queued)
        if (PhysicsWorld* world = PhysicsWorld::Instance())
            world->Forget(*this);
}

void RigidBody2D::Touch()
{
    if (PhysicsWorld* world = PhysicsWorld::Instance())
    {
        world->Touch(*this);
        return;
    }
    static bool s_reported = false;
    // Reported once per run, not once per body, and only for a live component: setters called
    // before Awake stay silent.
    if (_live && !s_reported)
    {
        s_reported = true;
        DebugLog::LogError("RigidBody2D on \"" + GetObject().Name() +
                           "\" has no physics world: install PhysicsWorld before building the scene");
    }
}

void RigidBody2D::Awake()
{
    _live = true;
    Touch();
}

void RigidBody2D::OnEnable()
{
    _live = true;
    Touch();
}

void RigidBody2D::OnDisable()
{
    // Switching the component off only takes the body out of the simulation; an inactive or
    // destroyed object loses it.
    if (!IsAlive() || !GetObject().ActiveInHierarchy())
        _live = false;
    Touch();
}

void RigidBody2D::OnDestroy()
{
    _live = false;
    Touch();
}

void RigidBody2D::SetBodyType(RigidBodyType2D type)
{
    if (_settings.type == type)
        return;
    _settings.type = type;
    // Motion saved for a body not yet made is dropped on these types. A kinematic body may be
    // given a new velocity afterwards, while SetVelocity() stores none for a static one.
    if (type == RigidBodyType2D::Kinematic || type == RigidBodyType2D::Static)
    {
        _pendingVelocity = {};
        _pendingAngularVelocity = 0.0f;
    }
    Touch();
}

Vec2 RigidBody2D::Velocity() const
{
    return _sync.body ? FromB2(_sync.body->GetLinearVelocity()) : _pendingVelocity;
}

void RigidBody2D::SetVelocity(Vec2 velocity)
{
    if (!CheckFinite(velocity, "velocity"))
        return;
    if (_sync.body)
        _sync.body->SetLinearVelocity(ToB2(velocity));
    else if (_settings.type != RigidBodyType2D::Static)
        _pendingVelocity = velocity;
}

float RigidBody2D::AngularVelocity() const
{
    // Box2D answers in radians per second: pi becomes 180 here.
    return _sync.body ? _sync.body->GetAngularVelocity() * RAD2DEG : _pendingAngularVelocity;
}

void RigidBody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!CheckFinite(degreesPerSecond, "angular velocity"))
        return;
    if (_sync.body)
        _sync.body->SetAngularVelocity(degreesPerSecond * DEG2RAD);
    else if (_settings.type != RigidBodyType2D::Static)
        _pendingAngularVelocity = degreesPerSecond;
}

void RigidBody2D::AddForce(Vec2 force)
{
    // Without a Box2D body a force is dropped rather than saved, unlike an impulse, since it only
    // acts over the coming step. The true argument wakes a sleeping body.
    if (_sync.body && CheckFinite(force, "force"))
        _sync.body->ApplyForceToCenter(ToB2(force), true);
}

void RigidBody2D::AddImpulse(Vec2 impulse)
{
    if (!CheckFinite(impulse, "impulse"))
        return;
    if (_sync.body)
        _sync.body->ApplyLinearImpulseToCenter(ToB2(impulse), true);
    else if (_settings.type == RigidBodyType2D::Dynamic)
        _pendingImpulse += impulse; // a body made in a callback gets it when it is made
}

void RigidBody2D::AddTorque(float torque)
{
    if (_sync.body && CheckFinite(torque, "torque"))
        _sync.body->ApplyTorque(torque, true);
}

// An explicit mass is answered with or without a body. Automatic mass needs the fixtures, so it is
// 0 before a body exists; for a non-dynamic body it is summed from them, so two 1 x 1 m boxes of
// density 2 give 4 kg.
float RigidBody2D::Mass() const
{
    if (!_settings.autoMass)
        return _settings.mass;
    if (!_sync.body)
        return 0.0f;
    if (_sync.body->GetType() == b2_dynamicBody)
        return _sync.body->GetMass();
    // Box2D gives kinematic bodies no mass; answer what they would weigh when dynamic.
    float mass = 0.0f;
    for (const b2Fixture* f = _sync.body->GetFixtureList(); f; f = f->GetNext())
    {
        b2MassData data;
        f->GetMassData(&data);
        mass += data.mass;
    }
    return mass;
}

void RigidBody2D::SetMass(float kilograms)
{
    if (!std::isfinite(kilograms) || kilograms <= 0.0f)
    {
        DebugLog::LogWarning("RigidBody2D mass must be above 0 kg; kept " + std::to_string(Mass()));
        return;
    }
    _settings.autoMass = false;
    _settings.mass = kilograms;
    ApplyMass();
}

void RigidBody2D::SetAutoMass()
{
    _settings.autoMass = true;
    // ApplyMass() returns early for automatic mass when the body already weighs something, so
    // without this reset the earlier explicit mass would stay.
    if (_sync.body)
        _sync.body->ResetMassData();
    ApplyMass();
}

void RigidBody2D::SetGravityScale(float scale)
{
    if (!CheckFinite(scale, "gravity scale"))
        return;
    _settings.gravityScale = scale;
    if (_sync.body)
        _sync.body->SetGravityScale(scale);
}

void RigidBody2D::SetLinearDamping(float damping)
{
    _settings.linearDamping =
        physics_detail::CheckedNonNegative(damping, _settings.linearDamping, "RigidBody2D linear damping");
    if (_sync.body)
        _sync.body->SetLinearDamping(_settings.linearDamping);
}

void RigidBody2D::SetAngularDamping(float damping)
{
    _settings.angularDamping =
        physics_detail::CheckedNonNegative(damping, _settings.angularDamping, "RigidBody2D angular damping");
    if (_sync.body)
        _sync.body->SetAngularDamping(_settings.angularDamping);
}

void RigidBody2D::SetFreezeRotation(bool freeze)
{
    _settings.freezeRotation = freeze;
    // Box2D also zeroes the spin in this call, so an unchanged value must not reach it.
    if (_sync.body && _sync.body->IsFixedRotation() != freeze)
    {
        _sync.body->SetFixedRotation(freeze); // resets the mass data
        ApplyMass();
    }
}

void RigidBody2D::SetSimulated(bool simulated)
{
    if (_settings.simulated == simulated)
        return;
    _settings.simulated = simulated;
    Touch();
}

void RigidBody2D::SetSleepingAllowed(bool allowed)
{
    _settings.sleepingAllowed = allowed;
    if (_sync.body)
        _sync.body->SetSleepingAllowed(allowed);
}

Vec2 RigidBody2D::CenterOfMass() const
{
    if (_sync.body)
        return FromB2(_sync.body->GetLocalCenter());
    return _settings.centerOfMass;
}

void RigidBody2D::SetCenterOfMass(Vec2 local)
{
    if (!CheckFinite(local, "centre of mass"))
        return;
    _settings.centerOfMassSet = true;
    _settings.centerOfMass = local;
    ApplyMass();
}

void RigidBody2D::ResetCenterOfMass()
{
    _settings.centerOfMassSet = false;
    _settings.centerOfMass = {};
    // As in SetAutoMass(), the reset must come first, or ApplyMass() could return early and leave
    // the old centre in place.
    if (_sync.body)
        _sync.body->ResetMassData();
    ApplyMass();
}

Vec2 RigidBody2D::WorldCenterOfMass() const
{
    if (_sync.body)
        return FromB2(_sync.body->GetWorldCenter());
    const Vec2 c = CenterOfMass();
    return GetTransform().TransformPoint({c.x, c.y, 0.0f}).xy();
}

Vec2 RigidBody2D::Position() const
{
    // While a body exists its own position counts, so a transform moved by game code shows here
    // only after the next step pushes it.
    return _sync.body ? FromB2(_sync.body->GetPosition()) : GetTransform().Position().xy();
}

float RigidBody2D::Rotation() const
{
    // Box2D does not wrap its angle: two and a half turns can read as 900.
    return _sync.body ? _sync.body->GetAngle() * RAD2DEG : GetTransform().Rotation().ZDegrees();
}

void RigidBody2D::WakeUp()
{
    if (_sync.body)
        _sync.body->SetAwake(true);
}

void RigidBody2D::Sleep()
{
    // Putting a body to sleep also clears its velocities and accumulated forces in Box2D.
    if (_sync.body)
        _sync.body->SetAwake(false);
}

bool RigidBody2D::IsAwake() const
{
    return _sync.body && _sync.body->IsAwake();
}

void RigidBody2D::ApplyMass()
{
    b2Body* body = _sync.body;
    if (!body || body->GetType() != b2_dynamicBody)
        return;
    if (_settings.autoMass && !_settings.centerOfMassSet && body->GetMass() > 0.0f)
        return; // Box2D's own mass data is what we want
    // Starts again from the fixtures, so repeated calls never scale an already overridden mass or
    // inertia.
    body->ResetMassData();
    b2MassData data;
    body->GetMassData(&data);
    // Box2D keeps the inertia about the body's origin; scale the part about the centre.
    float centred = data.I - data.mass * b2Dot(data.center, data.center);
    if (!_settings.autoMass)
    {
        // Inertia about the centre grows in proportion to mass. A 1 x 1 m box of 2 kg centred at
        // (1, 0) has I = 2.333 about the origin and 0.333 about its centre; set to 6 kg, the
        // latter becomes 1.
        centred = data.mass > 0.0f ? centred * (_settings.mass / data.mass) : 0.0f;
        data.mass = _settings.mass;
    }
    else if (data.mass <= 0.0f)
    {
        data.mass = 1.0f; // no area: a kilogram, so that gravity and impulses still move it
        centred = 0.0f;
    }
    if (_settings.centerOfMassSet)
        data.center = ToB2(_settings.centerOfMass);
    // Moves the inertia back to the body's origin, using the final mass and centre: the 6 kg box
    // above gets 1 + 6 * 1 = 7. Zero, as with frozen rotation, means torques do not turn the body.
    data.I = centred > 0.0f ? centred + data.mass * b2Dot(data.center, data.center) : 0.0f;
    // Box2D asserts a positive inertia about the centre whenever it is given one.
    if (data.I > 0.0f && !(data.I - data.mass * b2Dot(data.center, data.center) > 0.0f))
        data.I = 0.0f;
    body->SetMassData(&data);
}

} // namespace engine
