/** @file
 * `PhysicsWorld`: the engine service that owns the Box2D world, steps it once per fixed step
 * (1/60 s) and delivers contact and trigger callbacks after each step.
 *
 * A fixed step:
 *   1. bodies and colliders destroyed since the last step leave the simulation; objects that
 *      game code moved (or rescaled, or moved to another layer) are pushed to Box2D;
 *   2. Box2D steps (8 velocity and 3 position iterations); its listener only records which
 *      collider pairs began or ended touching;
 *   3. bodies that moved write their world position and z rotation back to their transforms;
 *   4. callbacks go out in a fixed order: pairs in the order they began touching, within a
 *      pair the side of Box2D's fixture A first, on each side the body's object and then the
 *      collider's own object, each in component order. Before each call both sides are
 *      checked again, so a change made by the first callback (an object destroyed,
 *      deactivated or switched off) is seen by the second;
 *   5. what the callbacks asked of Box2D (new, destroyed or retyped bodies, colliders on or
 *      off) is carried out. Outside the callbacks such changes take effect at once.
 *
 * Layers: a collider filters by its object's `Layer()`; pairs of layers collide unless
 * `SetLayerCollision` says otherwise. Units are metres, kilograms and seconds.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/math_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class b2Contact;
class b2World;

namespace engine
{

class Collider2D;
class Collision2D;
class ContactListener2D;
class RigidBody2D;
class SceneObject;

namespace physics_detail
{
struct ColliderReceivers;
class ContactBook;
class LayerFilter;
struct ContactPair;
} // namespace physics_detail

class PhysicsWorld : public EngineService
{
public:
    static constexpr int VELOCITY_ITERATIONS = 8;
    static constexpr int POSITION_ITERATIONS = 3;

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Adds the physics world to `engine` and steps it in every fixed step; a second call
    /// answers the one already installed.
    static PhysicsWorld& Install(Engine& engine);
    /// The physics world of the running engine, or nullptr.
    static PhysicsWorld* Instance();

    /// m/s²; (0, -9.81) unless set.
    Vec2 Gravity() const;
    void SetGravity(Vec2 gravity);

    /// Whether colliders on layers `a` and `b` (0..31) touch each other. Out-of-range layers
    /// are refused with a logged error.
    void SetLayerCollision(int a, int b, bool collide);
    /// The same by layer name (`Layers`); false, with a logged error, for an unknown name.
    bool SetLayerCollision(std::string_view a, std::string_view b, bool collide);
    bool GetLayerCollision(int a, int b) const;
    /// Every pair of layers collides again.
    void ResetLayerCollisions();

    /// One fixed step of `dt` seconds (the engine's fixed-step system calls this).
    void Step(float dt);

    /// Box2D bodies in the simulation (rigid bodies and colliders' own static bodies).
    int BodyCount() const;
    /// Collider pairs that touch or overlap now.
    int TouchingPairCount() const;
    /// True while the callbacks of a step run (changes to Box2D wait until they end).
    bool IsDelivering() const { return _delivering; }

private:
    friend class RigidBody2D;
    friend class Collider2D;

    // Changes asked for by components: carried out now, or after the callbacks.
    void Touch(RigidBody2D& body);
    void Touch(Collider2D& collider);
    void Flush();
    /// A component is being freed: nothing may point at it any more.
    void Forget(RigidBody2D& body);
    void Forget(Collider2D& collider);

    void ReconcileBody(RigidBody2D& body);
    void ReconcileCollider(Collider2D& collider);
    void CreateBody(RigidBody2D& body);
    void DestroyBody(RigidBody2D& body);
    /// Takes every collider off `body` before its Box2D body goes; they are queued to find another.
    void DetachColliders(RigidBody2D& body);
    void ApplyBodyType(RigidBody2D& body);
    void PlaceCollider(Collider2D& collider, RigidBody2D* target);
    void UnplaceCollider(Collider2D& collider);
    void BuildFixtures(Collider2D& collider);
    void DestroyFixtures(Collider2D& collider);
    RigidBody2D* FindBodyFor(const Collider2D& collider) const;
    void EraseBody(RigidBody2D& body);
    void EraseCollider(Collider2D& collider);
    void QueueCollider(Collider2D& collider);
    void RefilterAll();

    // The step.
    void RemoveDead();
    void PushTransforms();
    void PullTransforms();
    void DeliverContacts();
    void Deliver(physics_detail::ContactPair& pair, int kind);
    b2Contact* FindTouchingContact(const physics_detail::ContactPair& pair) const;
    static bool InPlay(const Collider2D* collider);
    const physics_detail::ColliderReceivers& ReceiversOf(Collider2D& collider);
    const physics_detail::ColliderReceivers& RefreshReceivers(Collider2D& collider);

    std::unique_ptr<b2World> _world;
    std::unique_ptr<physics_detail::ContactBook> _contacts;
    std::unique_ptr<physics_detail::LayerFilter> _filter;
    /// What a collision callback hears, filled in anew for each (callbacks never nest).
    std::unique_ptr<Collision2D> _record;

    /// Rigid bodies with a Box2D body, and colliders placed on a body (raw pointers, as the
    /// object world keeps its behaviours: entries leave in the components' destroy steps).
    std::vector<RigidBody2D*> _bodies;
    std::vector<Collider2D*> _colliders;
    std::vector<RigidBody2D*> _dirtyBodies;
    std::vector<Collider2D*> _dirtyColliders;

    std::uint64_t _stepCount = 0; ///< fixed steps taken (listener caches are checked once per step)
    bool _stepping = false;       ///< inside Box2D's step or the callbacks: Box2D must not change
    bool _delivering = false;     ///< the callbacks run
    bool _flushing = false;
};

} // namespace engine
