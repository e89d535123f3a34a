/*
 * Holds the settings shared by the collider shapes and tells the physics world when they or the
 * collider's life cycle change. Setters check and store a value, then go through ShapeChanged; the
 * life cycle callbacks update _live. Both paths end in Touch, which hands the collider to
 * PhysicsWorld, so no fixture is created here.
 */
#include "engine/physics/collider_2d.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body_2d.h"

#include <algorithm>
#include <cmath>

namespace engine
{

// Fixture pointers, the attached body and the flags start from their defaults, so a clone does not
// share the original's fixtures.
Collider2D::Collider2D(const Collider2D& other) : Component(other), _settings(other._settings)
{
}

Collider2D::~Collider2D()
{
    if (_placed || _queued)
        if (PhysicsWorld* world = PhysicsWorld::Instance())
            world->Forget(*this);
}

void Collider2D::Touch()
{
    if (PhysicsWorld* world = PhysicsWorld::Instance())
    {
        world->Touch(*this);
        return;
    }
    static bool s_reported = false;
    // The static flag is shared by all colliders, so a missing world is logged once, and not for a
    // collider that is still being set up.
    if (_live && !s_reported)
    {
        s_reported = true;
        DebugLog::LogError(TypeName() + " on \"" + GetObject().Name() +
                           "\" has no physics world: install PhysicsWorld before building the scene");
    }
}

void Collider2D::Awake()
{
    _live = true;
    Touch();
}

void Collider2D::OnEnable()
{
    _live = true;
    Touch();
}

void Collider2D::OnDisable()
{
    // Switching off just the component leaves _live set; it is cleared when the collider is dying
    // or its object is inactive.
    if (!IsAlive() || !GetObject().ActiveInHierarchy())
        _live = false;
    Touch();
}

void Collider2D::OnDestroy()
{
    _live = false;
    Touch();
}

void Collider2D::ShapeChanged()
{
    // Set before Touch, because the world may rebuild the fixture during that call.
    _shapeDirty = true;
    Touch();
}

void Collider2D::ReportDegenerateShape(const char* why) const
{
    if (_reportedDegenerate)
        return;
    // Mutable, because the const CreateFixtures reports through here.
    _reportedDegenerate = true;
    DebugLog::LogWarning(TypeName() + " on \"" + GetObject().Name() +
                         "\" is left out of the simulation: " + why);
}

void Collider2D::SetTrigger(bool isTrigger)
{
    if (_settings.isTrigger == isTrigger)
        return;
    _settings.isTrigger = isTrigger;
    ShapeChanged();
}

void Collider2D::SetFriction(float friction)
{
    // A rejected value comes back as the current one and stops at the equality test: with friction
    // 0.4, NaN yields 0.4 and no rebuild, while -1 yields 0 and a rebuild.
    friction = physics_detail::CheckedNonNegative(friction, _settings.friction, "Collider2D friction");
    if (friction == _settings.friction)
        return;
    _settings.friction = friction;
    ShapeChanged();
}

void Collider2D::SetBounciness(float bounciness)
{
    bounciness =
        physics_detail::CheckedNonNegative(bounciness, _settings.bounciness, "Collider2D bounciness");
    if (bounciness == _settings.bounciness)
        return;
    _settings.bounciness = bounciness;
    ShapeChanged();
}

void Collider2D::SetDensity(float density)
{
    density = physics_detail::CheckedNonNegative(density, _settings.density, "Collider2D density");
    if (density == _settings.density)
        return;
    _settings.density = density;
    ShapeChanged();
}

void Collider2D::SetOffset(Vec2 offset)
{
    // One bad component rejects the whole offset, so x and y change together.
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
    {
        DebugLog::LogWarning("Collider2D offset must be finite; ignored");
        return;
    }
    if (offset == _settings.offset)
        return;
    _settings.offset = offset;
    ShapeChanged();
}

RigidBody2D* Collider2D::AttachedRigidBody() const
{
    // The pointer is dereferenced here, so it must be cleared or replaced before the body's memory
    // is freed.
    return _attached && _attached->IsAlive() ? _attached : nullptr;
}

SceneObject& Collider2D::BodyObject() const
{
    RigidBody2D* body = AttachedRigidBody();
    return body ? body->GetObject() : GetObject();
}

} // namespace engine
