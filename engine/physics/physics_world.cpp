#include "engine/physics/physics_world.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/contact_book.h"
#include "engine/physics/layer_filter.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigid_body_2d.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cassert>
#include <cmath>
#include <string>

// Index
// [SECTION] Service
// [SECTION] Layers
// [SECTION] Changes from components (reconcile with Box2D)
// [SECTION] The step: transforms in and out
// (the callbacks after the step: physics_world_callbacks.cpp)

namespace engine
{

using physics_detail::BodySync;
using physics_detail::ParentPose;
using physics_detail::ParentPoseCache;
using physics_detail::ShapeFrame;

namespace
{
PhysicsWorld* s_instance = nullptr;

b2BodyType ToB2(RigidBodyType2D type)
{
    switch (type)
    {
    case RigidBodyType2D::Dynamic:
        return b2_dynamicBody;
    case RigidBodyType2D::Kinematic:
        return b2_kinematicBody;
    case RigidBodyType2D::Static:
        return b2_staticBody;
    }
    return b2_dynamicBody;
}

bool ValidLayer(int layer)
{
    return layer >= 0 && layer < Layers::COUNT;
}

/// Wakes the bodies touching `body` (through `only`, when given): Box2D leaves a sleeping
/// body resting on nothing when its support goes away.
void WakeTouching(b2Body& body, const b2Fixture* only = nullptr)
{
    for (b2ContactEdge* edge = body.GetContactList(); edge; edge = edge->next)
    {
        const b2Contact* c = edge->contact;
        if (only && c->GetFixtureA() != only && c->GetFixtureB() != only)
            continue;
        edge->other->SetAwake(true);
    }
}

/// Reads an object's world pose into `sync` and makes a Box2D body definition of it.
void ReadPose(BodySync& sync, const SceneObject& object, b2BodyDef& def)
{
    const Transform& t = object.GetTransform();
    sync.parentPose = physics_detail::ComputeParentPose(object.Parent());
    sync.localPosition = t.LocalPosition();
    sync.localRotation = t.LocalRotation();
    sync.worldScale = Vec3::Scale(sync.parentPose.lossyScale, t.LocalScale());
    const Vec3 world = sync.parentPose.world.Apply(sync.localPosition);
    sync.worldZ = world.z;
    sync.worldRotation = sync.parentPose.rotation * sync.localRotation;
    def.position.Set(world.x, world.y);
    def.angle = physics_detail::ZRadians(sync.worldRotation);
}

void NoteBodyPose(BodySync& sync)
{
    const b2Vec2 p = sync.body->GetPosition();
    sync.bodyX = p.x;
    sync.bodyY = p.y;
    sync.bodyAngle = sync.body->GetAngle();
}

/// Pushes the object's pose to its body when game code moved it (or its parent) since the
/// last exchange. Also refreshes the body's world scale.
void PushPose(BodySync& sync, const SceneObject& object, ParentPoseCache& parents)
{
    const ParentPose& parent = parents.Get(object.Parent());
    const Transform& t = object.GetTransform();
    const Vec3 local = t.LocalPosition();
    const Quat rotation = t.LocalRotation();
    sync.worldScale = Vec3::Scale(parent.lossyScale, t.LocalScale());
    if (local == sync.localPosition && rotation == sync.localRotation && parent.SameAs(sync.parentPose))
        return;
    sync.parentPose = parent;
    sync.localPosition = local;
    sync.localRotation = rotation;
    const Vec3 world = parent.world.Apply(local);
    sync.worldZ = world.z;
    sync.worldRotation = parent.rotation * rotation;
    sync.body->SetTransform(b2Vec2(world.x, world.y), physics_detail::ZRadians(sync.worldRotation));
    sync.body->SetAwake(true); // (static bodies stay asleep)
    WakeTouching(*sync.body);
    NoteBodyPose(sync);
}

/// Writes a body's pose back to its object when Box2D moved it.
void PullPose(BodySync& sync, Transform& t)
{
    const b2Vec2 p = sync.body->GetPosition();
    const float angle = sync.body->GetAngle();
    if (p.x == sync.bodyX && p.y == sync.bodyY && angle == sync.bodyAngle)
        return;
    Quat world;
    const Quat old = sync.worldRotation;
    if (angle == sync.bodyAngle)
    {
        world = old;
    }
    else if (std::abs(old.x) < 1e-7f && std::abs(old.y) < 1e-7f)
    {
        // The half angle from Box2D's own cosine and sine, without trigonometry per body and
        // step: the larger of cos(a/2) and |sin(a/2)| from a square root, the other from
        // sin(a) = 2 sin(a/2) cos(a/2). cos(a/2) is kept at 0 or above.
        const b2Rot& r = sync.body->GetTransform().q;
        if (r.c >= 0.0f)
        {
            const float w = std::sqrt(0.5f * (1.0f + r.c));
            world = {0.0f, 0.0f, r.s / (2.0f * w), w};
        }
        else
        {
            const float z = std::copysign(std::sqrt(0.5f * (1.0f - r.c)), r.s);
            world = {0.0f, 0.0f, z, r.s / (2.0f * z)};
        }
    }
    else
    {
        // Keep a tilt about x or y (a flipped sprite) and turn about z only.
        world = physics_detail::FromZRadians(angle - sync.bodyAngle) * old;
        const float n =
            std::sqrt(world.x * world.x + world.y * world.y + world.z * world.z + world.w * world.w);
        world = {world.x / n, world.y / n, world.z / n, world.w / n};
    }
    sync.bodyX = p.x;
    sync.bodyY = p.y;
    sync.bodyAngle = angle;
    sync.worldRotation = world;
    sync.localPosition = sync.parentPose.inverse.Apply({p.x, p.y, sync.worldZ});
    sync.localRotation = sync.parentPose.inverseRotation * world;
    t.SetLocalPosition(sync.localPosition);
    t.SetLocalRotation(sync.localRotation);
}
} // namespace

// [SECTION] Service ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld()
    : _world(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))),
      _contacts(std::make_unique<physics_detail::ContactBook>()),
      _filter(std::make_unique<physics_detail::LayerFilter>()), _record(std::make_unique<Collision2D>())
{
    assert(!s_instance && "one physics world at a time");
    s_instance = this;
    _world->SetContactListener(_contacts.get());
    _world->SetContactFilter(_filter.get());
}

PhysicsWorld::~PhysicsWorld()
{
    // Components that outlive the service keep no pointer into the freed Box2D world.
    for (RigidBody2D* body : _bodies)
    {
        body->_sync.body = nullptr;
        body->_colliders.clear();
        body->_index = -1;
    }
    for (Collider2D* collider : _colliders)
    {
        collider->_fixtures.clear();
        collider->_ownBody.body = nullptr;
        collider->_attached = nullptr;
        collider->_placed = false;
        collider->_index = -1;
    }
    for (RigidBody2D* body : _dirtyBodies)
        body->_queued = false;
    for (Collider2D* collider : _dirtyColliders)
        collider->_queued = false;
    _world->SetContactListener(nullptr);
    _world.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

PhysicsWorld& PhysicsWorld::Install(Engine& engine)
{
    if (PhysicsWorld* existing = engine.GetService<PhysicsWorld>())
        return *existing;
    PhysicsWorld& world = engine.AddService<PhysicsWorld>();
    engine.AddSystem(FramePhase::FixedStep, "physics", [&world](float dt) { world.Step(dt); });
    return world;
}

PhysicsWorld* PhysicsWorld::Instance()
{
    return s_instance;
}

Vec2 PhysicsWorld::Gravity() const
{
    const b2Vec2 g = _world->GetGravity();
    return {g.x, g.y};
}

void PhysicsWorld::SetGravity(Vec2 gravity)
{
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y))
    {
        DebugLog::LogWarning("PhysicsWorld gravity must be finite; ignored");
        return;
    }
    _world->SetGravity(b2Vec2(gravity.x, gravity.y));
    // Resting bodies would not notice otherwise.
    for (RigidBody2D* body : _bodies)
        if (body->_sync.body->GetType() == b2_dynamicBody)
            body->_sync.body->SetAwake(true);
}

int PhysicsWorld::BodyCount() const
{
    return _world->GetBodyCount();
}

int PhysicsWorld::TouchingPairCount() const
{
    return _contacts->TouchingCount();
}

// [SECTION] Layers ----------------------------------------------------------------------------

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide)
{
    if (!ValidLayer(a) || !ValidLayer(b))
    {
        DebugLog::LogError("SetLayerCollision: layers are 0 to 31, not " + std::to_string(a) + " and " +
                           std::to_string(b));
        return;
    }
    if (_filter->Collides(a, b) == collide)
        return;
    _filter->Set(a, b, collide);
    RefilterAll();
}

bool PhysicsWorld::SetLayerCollision(std::string_view a, std::string_view b, bool collide)
{
    const int la = Layers::NameToLayer(a);
    const int lb = Layers::NameToLayer(b);
    if (la < 0 || lb < 0)
    {
        DebugLog::LogError("SetLayerCollision: unknown physics layer \"" + std::string(la < 0 ? a : b) +
                           "\"");
        return false;
    }
    SetLayerCollision(la, lb, collide);
    return true;
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const
{
    return ValidLayer(a) && ValidLayer(b) && _filter->Collides(a, b);
}

void PhysicsWorld::ResetLayerCollisions()
{
    _filter->Reset();
    RefilterAll();
}

void PhysicsWorld::RefilterAll()
{
    // Existing contacts are checked again at the next step; new pairs are looked for.
    for (b2Body* body = _world->GetBodyList(); body; body = body->GetNext())
    {
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            f->Refilter();
        body->SetAwake(true); // a resting body may lose its support
    }
}

// [SECTION] Changes from components (reconcile with Box2D) -------------------------------------

void PhysicsWorld::Touch(RigidBody2D& body)
{
    if (!body._queued)
    {
        body._queued = true;
        _dirtyBodies.push_back(&body);
    }
    Flush();
}

void PhysicsWorld::Touch(Collider2D& collider)
{
    QueueCollider(collider);
    Flush();
}

void PhysicsWorld::QueueCollider(Collider2D& collider)
{
    if (collider._queued)
        return;
    collider._queued = true;
    _dirtyColliders.push_back(&collider);
}

void PhysicsWorld::EraseBody(RigidBody2D& body)
{
    const auto i = static_cast<std::size_t>(body._index);
    assert(i < _bodies.size() && _bodies[i] == &body);
    _bodies[i] = _bodies.back();
    _bodies[i]->_index = body._index;
    _bodies.pop_back();
    body._index = -1;
}

void PhysicsWorld::EraseCollider(Collider2D& collider)
{
    const auto i = static_cast<std::size_t>(collider._index);
    assert(i < _colliders.size() && _colliders[i] == &collider);
    _colliders[i] = _colliders.back();
    _colliders[i]->_index = collider._index;
    _colliders.pop_back();
    collider._index = -1;
}

void PhysicsWorld::Flush()
{
    // While Box2D steps or the callbacks run, changes wait; a flush already running picks
    // up what its own changes queue.
    if (_stepping || _flushing)
        return;
    _flushing = true;
    std::vector<RigidBody2D*> created;
    while (!_dirtyBodies.empty() || !_dirtyColliders.empty())
    {
        if (!_dirtyBodies.empty())
        {
            std::vector<RigidBody2D*> bodies;
            bodies.swap(_dirtyBodies);
            for (RigidBody2D* body : bodies)
            {
                body->_queued = false;
                const bool had = body->_sync.body != nullptr;
                ReconcileBody(*body);
                if (!had && body->_sync.body)
                    created.push_back(body);
            }
            continue;
        }
        std::vector<Collider2D*> colliders;
        colliders.swap(_dirtyColliders);
        for (Collider2D* collider : colliders)
        {
            collider->_queued = false;
            ReconcileCollider(*collider);
        }
    }
    // Impulses given to a body before it existed, now that its colliders gave it a mass.
    for (RigidBody2D* body : created)
    {
        if (!body->_sync.body || body->_pendingImpulse == Vec2{})
            continue;
        body->_sync.body->ApplyLinearImpulseToCenter(b2Vec2(body->_pendingImpulse.x, body->_pendingImpulse.y),
                                                     true);
        body->_pendingImpulse = {};
    }
    _flushing = false;
}

void PhysicsWorld::Forget(RigidBody2D& body)
{
    std::erase(_dirtyBodies, &body);
    body._queued = false;
    if (!body._sync.body)
        return;
    // Its object is being freed: detach the colliders without looking at the tree.
    DetachColliders(body);
    _world->DestroyBody(body._sync.body);
    body._sync.body = nullptr;
    EraseBody(body);
}

void PhysicsWorld::Forget(Collider2D& collider)
{
    std::erase(_dirtyColliders, &collider);
    collider._queued = false;
    if (collider._placed)
        UnplaceCollider(collider);
}

void PhysicsWorld::ReconcileBody(RigidBody2D& body)
{
    const SceneObject& object = body.GetObject();
    const bool wanted = body._live && body.IsAlive() && object.ActiveInHierarchy();
    if (!wanted)
    {
        if (body._sync.body)
            DestroyBody(body);
        return;
    }
    if (!body._sync.body)
        CreateBody(body);
    ApplyBodyType(body);
    const bool enabled = body._settings.simulated && body.IsEnabled();
    if (body._sync.body->IsEnabled() != enabled)
    {
        if (!enabled)
            WakeTouching(*body._sync.body);
        body._sync.body->SetEnabled(enabled);
    }
}

void PhysicsWorld::CreateBody(RigidBody2D& body)
{
    const RigidBody2D::Settings& s = body._settings;
    b2BodyDef def;
    ReadPose(body._sync, body.GetObject(), def);
    def.type = ToB2(s.type);
    if (s.type != RigidBodyType2D::Static)
    {
        def.linearVelocity.Set(body._pendingVelocity.x, body._pendingVelocity.y);
        def.angularVelocity = body._pendingAngularVelocity * (b2_pi / 180.0f);
    }
    def.linearDamping = s.linearDamping;
    def.angularDamping = s.angularDamping;
    def.gravityScale = s.gravityScale;
    def.fixedRotation = s.freezeRotation;
    def.allowSleep = s.sleepingAllowed;
    def.enabled = s.simulated && body.IsEnabled();
    def.userData.pointer =
        body.Id().Key(); // 64 bits on every target (see the browser build's Box2D settings)
    body._sync.body = _world->CreateBody(&def);
    NoteBodyPose(body._sync);
    body._pendingVelocity = {};
    body._pendingAngularVelocity = 0.0f;
    body._index = static_cast<int>(_bodies.size());
    _bodies.push_back(&body);
    body._listeners.Reset();

    // Colliders already active at or below the object move onto the new body.
    for (Collider2D* collider : body.GetObject().GetComponentsInChildren<Collider2D>())
        if (collider->_live)
            QueueCollider(*collider);
}

void PhysicsWorld::DetachColliders(RigidBody2D& body)
{
    // Box2D frees the fixtures with the body; the colliders look for another body (or make
    // one of their own) if they stay.
    for (Collider2D* collider : body._colliders)
    {
        collider->_fixtures.clear();
        collider->_attached = nullptr;
        collider->_placed = false;
        EraseCollider(*collider);
        QueueCollider(*collider);
    }
    body._colliders.clear();
}

void PhysicsWorld::DestroyBody(RigidBody2D& body)
{
    DetachColliders(body);
    WakeTouching(*body._sync.body);
    _world->DestroyBody(body._sync.body); // touching pairs hear an exit
    body._sync.body = nullptr;
    EraseBody(body);
}

void PhysicsWorld::ApplyBodyType(RigidBody2D& body)
{
    b2Body* b = body._sync.body;
    const b2BodyType type = ToB2(body._settings.type);
    if (b->GetType() == type)
        return;
    // Box2D ends the body's contacts here. Taking the body out and back in makes Box2D look
    // for its contacts at the very start of the next step, so the pairs that still touch carry
    // on in that step without an exit (otherwise they would part for one step).
    b->SetType(type);
    if (b->IsEnabled())
    {
        b->SetEnabled(false);
        b->SetEnabled(true);
    }
    if (type == b2_kinematicBody)
    {
        b->SetLinearVelocity(b2Vec2_zero);
        b->SetAngularVelocity(0.0f);
    }
    body.ApplyMass();
}

RigidBody2D* PhysicsWorld::FindBodyFor(const Collider2D& collider) const
{
    for (const SceneObject* o = &collider.GetObject(); o; o = o->Parent())
        if (RigidBody2D* body = o->GetComponent<RigidBody2D>(); body && body->_sync.body)
            return body;
    return nullptr;
}

void PhysicsWorld::ReconcileCollider(Collider2D& collider)
{
    const SceneObject& object = collider.GetObject();
    const bool wanted =
        collider._live && collider.IsAlive() && collider.IsEnabled() && object.ActiveInHierarchy();
    RigidBody2D* target = wanted ? FindBodyFor(collider) : nullptr;
    if (collider._placed && (!wanted || target != collider._attached || collider._shapeDirty))
        UnplaceCollider(collider);
    if (wanted && !collider._placed)
        PlaceCollider(collider, target);
}

namespace
{
/// The frame of a collider's shape in its body; false when the collider's object is no longer
/// below the body's object.
bool ComputeFrame(const SceneObject& colliderObject, const SceneObject& bodyObject, Vec3 bodyScale,
                  ShapeFrame& frame)
{
    frame = ShapeFrame{};
    frame.bodyScale = bodyScale;
    const Transform& own = colliderObject.GetTransform();
    frame.localPosition = own.LocalPosition();
    frame.localRotation = own.LocalRotation();
    frame.localScale = own.LocalScale();
    for (const SceneObject* o = &colliderObject; o != &bodyObject; o = o->Parent())
    {
        if (!o)
            return false;
        const Transform& t = o->GetTransform();
        frame.chain = physics_detail::Affine::FromTrs(t.LocalPosition(), t.LocalRotation(), t.LocalScale()) *
                      frame.chain;
        frame.chainRotation = t.LocalRotation() * frame.chainRotation;
        frame.chainScale = Vec3::Scale(t.LocalScale(), frame.chainScale);
    }
    return true;
}

int LayerOf(const SceneObject& object)
{
    return ValidLayer(object.Layer()) ? object.Layer() : 0;
}
} // namespace

void PhysicsWorld::PlaceCollider(Collider2D& collider, RigidBody2D* target)
{
    collider._attached = target;
    collider._placed = true;
    collider._shapeDirty = false;
    collider._index = static_cast<int>(_colliders.size());
    _colliders.push_back(&collider);
    collider._listeners.Reset();
    if (target)
    {
        target->_colliders.push_back(&collider);
        target->_sync.worldScale = target->GetTransform().LossyScale();
    }
    else
    {
        b2BodyDef def;
        ReadPose(collider._ownBody, collider.GetObject(), def);
        def.type = b2_staticBody;
        collider._ownBody.body = _world->CreateBody(&def);
        NoteBodyPose(collider._ownBody);
    }
    const SceneObject& bodyObject = target ? target->GetObject() : collider.GetObject();
    const Vec3 bodyScale = target ? target->_sync.worldScale : collider._ownBody.worldScale;
    ComputeFrame(collider.GetObject(), bodyObject, bodyScale, collider._frame);
    collider._layer = LayerOf(collider.GetObject());
    BuildFixtures(collider);
    if (target)
        target->ApplyMass();
}

void PhysicsWorld::UnplaceCollider(Collider2D& collider)
{
    DestroyFixtures(collider);
    if (RigidBody2D* body = collider._attached)
    {
        std::erase(body->_colliders, &collider);
        collider._attached = nullptr;
        body->ApplyMass();
    }
    if (collider._ownBody.body)
    {
        _world->DestroyBody(collider._ownBody.body);
        collider._ownBody.body = nullptr;
    }
    EraseCollider(collider);
    collider._placed = false;
}

void PhysicsWorld::BuildFixtures(Collider2D& collider)
{
    b2Body* body = collider._attached ? collider._attached->_sync.body : collider._ownBody.body;
    const Collider2D::Settings& s = collider._settings;
    b2FixtureDef def;
    def.friction = s.friction;
    def.restitution = s.bounciness;
    def.density = s.density;
    def.isSensor = s.isTrigger;
    def.filter.categoryBits = static_cast<uint16>(collider._layer);
    def.filter.maskBits = 0xFFFF;
    def.filter.groupIndex = 0;
    def.userData.pointer = collider.Id().Key();
    collider.CreateFixtures(*body, def, collider._frame, collider._fixtures);
}

void PhysicsWorld::DestroyFixtures(Collider2D& collider)
{
    for (b2Fixture* f : collider._fixtures)
    {
        WakeTouching(*f->GetBody(), f);
        f->GetBody()->DestroyFixture(f); // touching pairs hear an exit
    }
    collider._fixtures.clear();
}

// [SECTION] The step: transforms in and out ----------------------------------------------------

void PhysicsWorld::Step(float dt)
{
    if (_stepping)
    {
        DebugLog::LogError("PhysicsWorld::Step called from a physics callback; ignored");
        return;
    }
    RemoveDead();
    PushTransforms();

    struct Guard
    {
        PhysicsWorld& w;
        ~Guard()
        {
            w._delivering = false;
            w._stepping = false;
            w.Flush();
        }
    } guard{*this};
    _stepping = true;
    ++_stepCount;
    _world->Step(dt, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    PullTransforms();
    _delivering = true;
    DeliverContacts();
    _delivering = false;
    _contacts->RemoveFinished();
}

void PhysicsWorld::RemoveDead()
{
    // Destroyed since the last step (their destroy steps come at the frame's end): out now,
    // so that they collide no more.
    for (RigidBody2D* body : _bodies)
        if (!body->IsAlive() && !body->_queued)
        {
            body->_queued = true;
            _dirtyBodies.push_back(body);
        }
    for (Collider2D* collider : _colliders)
        if (!collider->IsAlive())
            QueueCollider(*collider);
    Flush();
}

void PhysicsWorld::PushTransforms()
{
    ParentPoseCache parents;
    for (RigidBody2D* body : _bodies)
        PushPose(body->_sync, body->GetObject(), parents);

    bool moved = false;
    for (Collider2D* collider : _colliders)
    {
        const SceneObject& object = collider->GetObject();
        RigidBody2D* body = collider->_attached;
        if (!body)
            PushPose(collider->_ownBody, object, parents);
        const Vec3 bodyScale = body ? body->_sync.worldScale : collider->_ownBody.worldScale;

        // A new scale or local placement rebuilds the fixtures. Quick check first: a collider
        // on its body's object, or directly below it, whose inputs did not change.
        const SceneObject& bodyObject = body ? body->GetObject() : object;
        const ShapeFrame& old = collider->_frame;
        const Transform& t = object.GetTransform();
        const bool unchanged = bodyScale == old.bodyScale &&
                               (&object == &bodyObject ||
                                (object.Parent() == &bodyObject && t.LocalPosition() == old.localPosition &&
                                 t.LocalRotation() == old.localRotation && t.LocalScale() == old.localScale));
        if (!unchanged)
        {
            ShapeFrame frame;
            if (!ComputeFrame(object, bodyObject, bodyScale, frame))
            {
                // Moved out from under its body: place it again.
                QueueCollider(*collider);
                moved = true;
                continue;
            }
            const bool rebuild = !frame.SameGeometry(old);
            collider->_frame = frame;
            if (rebuild)
            {
                DestroyFixtures(*collider);
                BuildFixtures(*collider);
                if (body)
                    body->ApplyMass();
            }
        }

        const int layer = LayerOf(object);
        if (layer != collider->_layer)
        {
            collider->_layer = layer;
            for (b2Fixture* f : collider->_fixtures)
            {
                b2Filter filter = f->GetFilterData();
                filter.categoryBits = static_cast<uint16>(layer);
                f->SetFilterData(filter);
                WakeTouching(*f->GetBody(), f);
                f->GetBody()->SetAwake(true);
            }
        }
    }
    if (moved)
        Flush();
}

void PhysicsWorld::PullTransforms()
{
    for (RigidBody2D* body : _bodies)
        if (body->_sync.body->GetType() != b2_staticBody)
            PullPose(body->_sync, body->GetTransform());
}

} // namespace engine
