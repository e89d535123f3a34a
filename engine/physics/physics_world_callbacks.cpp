/** @file
 * `PhysicsWorld`'s callbacks after each step: enter, stay and exit of touching pairs, trigger
 * enter and exit, delivered to the listeners of both bodies' objects.
 *
 * While a pair touches, both colliders are known to exist (their fixtures do), so the hot
 * path (a stay every step for every touching pair) reads them directly and checks their
 * alive and active flags before each call; a pair that has parted looks its sides up by id.
 */
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/contact_book.h"
#include "engine/physics/contact_listener_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body_2d.h"

#include <box2d/box2d.h>
#include <memory>
#include <vector>

namespace engine
{

using physics_detail::ColliderIdOf;
using physics_detail::ContactPair;
using physics_detail::ContactSide;
using physics_detail::ListenerCache;

namespace
{
enum Kind
{
    ENTER,
    STAY,
    EXIT,
    TRIGGER_ENTER,
    TRIGGER_EXIT,
};

const char* HookName(int kind)
{
    switch (kind)
    {
    case ENTER:
        return "OnCollisionEnter2D";
    case STAY:
        return "OnCollisionStay2D";
    case EXIT:
        return "OnCollisionExit2D";
    case TRIGGER_ENTER:
        return "OnTriggerEnter2D";
    default:
        return "OnTriggerExit2D";
    }
}

template <class T>
T* Resolve(ObjectId id)
{
    return static_cast<T*>(ObjectRegistry::Resolve(id));
}

b2Vec2 PointVelocity(const Collider2D* collider, const b2Vec2& point)
{
    const RigidBody2D* body = collider ? collider->AttachedRigidBody() : nullptr;
    if (!body)
        return b2Vec2_zero;
    const Vec2 v = body->Velocity();
    const Vec2 c = body->WorldCenterOfMass();
    const float w = body->AngularVelocity() * (b2_pi / 180.0f);
    return b2Vec2(v.x, v.y) + b2Cross(w, point - b2Vec2(c.x, c.y));
}

} // namespace

// Collision2D: the parts worked out on demand -------------------------------------------------

Collision2D::Collision2D(const Collision2D& other)
{
    *this = other;
}

Collision2D& Collision2D::operator=(const Collision2D& other)
{
    if (this == &other)
        return *this;
    other.Settle(); // the Box2D contact will not outlive the callback
    object = other.object;
    collider = other.collider;
    rigidBody = other.rigidBody;
    ownCollider = other.ownCollider;
    ownRigidBody = other.ownRigidBody;
    _contacts = other._contacts;
    _contactCount = other._contactCount;
    _relativeVelocity = other._relativeVelocity;
    _source = nullptr;
    _ownIsFixtureA = other._ownIsFixtureA;
    _velocityKnown = true;
    return *this;
}

int Collision2D::ContactCount() const
{
    Settle();
    return _contactCount;
}

ContactPoint2D Collision2D::GetContact(int index) const
{
    Settle();
    return index >= 0 && index < _contactCount ? _contacts[static_cast<std::size_t>(index)]
                                               : ContactPoint2D{};
}

Vec2 Collision2D::RelativeVelocity() const
{
    Settle();
    return _relativeVelocity;
}

void Collision2D::Settle() const
{
    if (!_source)
        return;
    const auto* contact = static_cast<const b2Contact*>(_source);
    _source = nullptr;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    const b2Manifold* manifold = contact->GetManifold();
    // Box2D's normal points from its fixture A to B; ours from the other collider to the receiver.
    const b2Vec2 n = _ownIsFixtureA ? -world.normal : world.normal;
    _contactCount = manifold->pointCount;
    for (int i = 0; i < _contactCount; ++i)
        _contacts[static_cast<std::size_t>(i)] = {{world.points[i].x, world.points[i].y},
                                                  {n.x, n.y},
                                                  world.separations[i],
                                                  manifold->points[i].normalImpulse};
    if (_velocityKnown)
        return;
    const b2Body* a = contact->GetFixtureA()->GetBody();
    const b2Body* b = contact->GetFixtureB()->GetBody();
    const b2Vec2 at = _contactCount > 0 ? world.points[0] : a->GetWorldCenter();
    const b2Vec2 bMinusA = b->GetLinearVelocityFromWorldPoint(at) - a->GetLinearVelocityFromWorldPoint(at);
    const b2Vec2 v = _ownIsFixtureA ? bMinusA : -bMinusA;
    _relativeVelocity = {v.x, v.y};
}

/// A touching side still takes part: collider on an active object, its body alive.
inline bool PhysicsWorld::InPlay(const Collider2D* collider)
{
    // (A placed collider has had its creation step, so alive, enabled and active says it all.)
    if (!collider || !collider->IsAlive() || !collider->IsEnabled() ||
        !collider->GetObject().ActiveInHierarchy())
        return false;
    const RigidBody2D* body = collider->_attached;
    return !body || (body->IsAlive() && body->GetObject().ActiveInHierarchy());
}

inline const physics_detail::ColliderReceivers& PhysicsWorld::ReceiversOf(Collider2D& collider)
{
    if (collider._receivers.step == _stepCount)
        return collider._receivers;
    return RefreshReceivers(collider);
}

const physics_detail::ColliderReceivers& PhysicsWorld::RefreshReceivers(Collider2D& collider)
{
    physics_detail::ColliderReceivers& r = collider._receivers;
    // Nothing is attached or detached while the callbacks run, and no object is freed before
    // the frame's end, so this holds for the whole step.
    r.step = _stepCount;
    RigidBody2D* body = collider._attached;
    SceneObject& own = collider.GetObject();
    SceneObject& bodyObject = body ? body->GetObject() : own;
    r.objects[0] = &bodyObject;
    r.entries[0] = &(body ? body->_listeners : collider._listeners).For(bodyObject, _stepCount);
    r.objects[1] = nullptr;
    r.entries[1] = nullptr;
    if (&own != &bodyObject)
    {
        r.objects[1] = &own;
        r.entries[1] = &collider._listeners.For(own, _stepCount);
    }
    r.anyone = !r.entries[0]->empty() || (r.entries[1] && !r.entries[1]->empty());
    return r;
}

void PhysicsWorld::DeliverContacts()
{
    auto& pairs = _contacts->Pairs();
    // Callbacks cannot add pairs: Box2D does not change until they are over.
    const std::size_t count = pairs.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        ContactPair& pair = pairs[i];
        if (pair.finished)
            continue;
        const int enter = pair.trigger ? TRIGGER_ENTER : ENTER;
        const int exit = pair.trigger ? TRIGGER_EXIT : EXIT;
        if (pair.touching > 0)
        {
            if (!pair.contact)
                pair.contact = FindTouchingContact(pair);
            if (!pair.entered)
            {
                pair.entered = true;
                Deliver(pair, enter);
            }
            else if (!pair.trigger && pair.a.live && pair.b.live &&
                     (ReceiversOf(*pair.a.live).anyone || ReceiversOf(*pair.b.live).anyone))
            {
                // Pairs that Box2D put to sleep stay quiet, as Box2D does not update them.
                const b2Contact* c = pair.contact;
                if (!c || c->GetFixtureA()->GetBody()->IsAwake() || c->GetFixtureB()->GetBody()->IsAwake())
                    Deliver(pair, STAY);
            }
        }
        else
        {
            // Touched and parted within one step: both callbacks, in order.
            if (!pair.entered && pair.begun)
                Deliver(pair, enter);
            if (pair.entered || pair.begun)
                Deliver(pair, exit);
            pair.finished = true;
        }
        pair.begun = false;
    }
}

b2Contact* PhysicsWorld::FindTouchingContact(const ContactPair& pair) const
{
    // Another contact of the pair still touches (an edge collider's other segment).
    const Collider2D* a = pair.a.live;
    if (!a)
        return nullptr;
    for (b2Fixture* f : a->_fixtures)
        for (b2ContactEdge* edge = f->GetBody()->GetContactList(); edge; edge = edge->next)
        {
            b2Contact* c = edge->contact;
            if (!c->IsTouching() || (c->GetFixtureA() != f && c->GetFixtureB() != f))
                continue;
            b2Fixture* other = c->GetFixtureA() == f ? c->GetFixtureB() : c->GetFixtureA();
            if (ColliderIdOf(*other) == pair.b.collider)
                return c;
        }
    return nullptr;
}

void PhysicsWorld::Deliver(ContactPair& pair, int kind)
{
    const bool touching = kind == ENTER || kind == STAY || kind == TRIGGER_ENTER;
    const bool collision = kind == ENTER || kind == STAY || kind == EXIT;
    // While the pair touches its colliders exist; once parted, either may be gone.
    Collider2D* const colliders[2] = {touching ? pair.a.live : Resolve<Collider2D>(pair.a.collider),
                                      touching ? pair.b.live : Resolve<Collider2D>(pair.b.collider)};

    // Who listens, per side: the body's object, then the collider's own object when it is
    // another one. Most pairs of a pile have nobody listening on one side or both.
    struct Receiver
    {
        SceneObject* object;
        const std::vector<ListenerCache::Entry>* entries;
    };
    Receiver receivers[2][2]; // every entry is set below (no zeroing: this runs per pair and step)
    std::unique_ptr<ListenerCache[]> scratch; // only for a parted pair whose body is gone
    bool anyone = false;
    for (int side = 0; side < 2; ++side)
    {
        Collider2D* collider = colliders[side];
        if (touching)
        {
            if (!collider)
                return;
            const physics_detail::ColliderReceivers& r = ReceiversOf(*collider);
            for (int i = 0; i < 2; ++i)
                receivers[side][i] = {r.objects[i], r.entries[i]};
            anyone = anyone || r.anyone;
            continue;
        }
        receivers[side][0] = receivers[side][1] = {nullptr, nullptr};
        const ContactSide& own = side == 0 ? pair.a : pair.b;
        RigidBody2D* body = Resolve<RigidBody2D>(own.rigidBody);
        SceneObject* objects[2] = {Resolve<SceneObject>(own.bodyObject),
                                   Resolve<SceneObject>(own.colliderObject)};
        if (objects[1] == objects[0])
            objects[1] = nullptr;
        for (int i = 0; i < 2; ++i)
        {
            SceneObject* object = objects[i];
            if (!object)
                continue;
            ListenerCache* cache;
            std::uint64_t step = _stepCount;
            if (body && &body->GetObject() == object)
                cache = &body->_listeners;
            else if (collider && &collider->GetObject() == object)
                cache = &collider->_listeners;
            else
            {
                if (!scratch)
                    scratch = std::make_unique<ListenerCache[]>(4);
                cache = &scratch[static_cast<std::size_t>(side * 2 + i)];
                step = 0;
            }
            receivers[side][i] = {object, &cache->For(*object, step)};
            anyone = anyone || !receivers[side][i].entries->empty();
        }
    }
    if (!anyone)
        return;

    for (int sideIndex = 0; sideIndex < 2; ++sideIndex)
    {
        const ContactSide& own = sideIndex == 0 ? pair.a : pair.b;
        const ContactSide& other = sideIndex == 0 ? pair.b : pair.a;
        Collider2D* ownCollider = colliders[sideIndex];
        Collider2D* otherCollider = colliders[1 - sideIndex];

        // One collision record per side, filled in when the first listener needs it. The
        // world keeps one record for all callbacks: making a fresh one per side and step
        // (clearing its contact points) costs more than the rest of a delivery.
        bool recordReady = false;
        auto makeRecord = [&]() -> const Collision2D&
        {
            recordReady = true;
            Collision2D& r = *_record;
            r.object = Handle<SceneObject>::FromId(other.bodyObject);
            r.collider = Handle<Collider2D>::FromId(other.collider);
            r.rigidBody = Handle<RigidBody2D>::FromId(other.rigidBody);
            r.ownCollider = Handle<Collider2D>::FromId(own.collider);
            r.ownRigidBody = Handle<RigidBody2D>::FromId(own.rigidBody);
            r._contactCount = 0;
            r._source = nullptr;
            r._ownIsFixtureA = false;
            r._velocityKnown = false;
            r._relativeVelocity = {};
            b2Contact* contact = kind == EXIT ? nullptr : pair.contact;
            if (contact)
            {
                r._source = contact;
                r._ownIsFixtureA = ColliderIdOf(*contact->GetFixtureA()) == own.collider;
            }
            if (kind == ENTER)
            {
                // The impact, kept from before the step; stored as b relative to a.
                const b2Vec2 v = sideIndex == 0 ? pair.impactVelocity : -pair.impactVelocity;
                r._relativeVelocity = {v.x, v.y};
                r._velocityKnown = true;
            }
            else if (!contact)
            {
                const RigidBody2D* body = ownCollider ? ownCollider->AttachedRigidBody() : nullptr;
                const Vec2 c = body ? body->WorldCenterOfMass() : Vec2{};
                const b2Vec2 at(c.x, c.y);
                const b2Vec2 v = PointVelocity(otherCollider, at) - PointVelocity(ownCollider, at);
                r._relativeVelocity = {v.x, v.y};
                r._velocityKnown = true;
            }
            return r;
        };

        for (const Receiver& receiver : receivers[sideIndex])
        {
            if (!receiver.entries || !receiver.object->IsAlive() || !receiver.object->ActiveInHierarchy())
                continue;
            const auto& entries = *receiver.entries;
            for (std::size_t e = 0; e < entries.size(); ++e)
            {
                const ListenerCache::Entry entry = entries[e];
                // Checked again before every call: an earlier callback may have changed either side.
                if (touching && (!InPlay(colliders[0]) || !InPlay(colliders[1])))
                    return;
                if (!receiver.object->IsAlive() || !receiver.object->ActiveInHierarchy())
                    break;
                // Alive, enabled and on an active object (the receiver): every component of an
                // active object has had its creation step by now, as the physics step never
                // runs inside a scene build or an Instantiate.
                if (!entry.component->IsAlive() || !entry.component->IsEnabled())
                    continue;
                try
                {
                    if (collision)
                    {
                        const Collision2D& c = recordReady ? *_record : makeRecord();
                        if (kind == ENTER)
                            entry.listener->OnCollisionEnter2D(c);
                        else if (kind == STAY)
                            entry.listener->OnCollisionStay2D(c);
                        else
                            entry.listener->OnCollisionExit2D(c);
                    }
                    else
                    {
                        // A trigger callback names the other collider, so it must still exist.
                        if (!otherCollider || !otherCollider->IsAlive())
                            return;
                        if (kind == TRIGGER_ENTER)
                            entry.listener->OnTriggerEnter2D(*otherCollider);
                        else
                            entry.listener->OnTriggerExit2D(*otherCollider);
                    }
                }
                catch (...)
                {
                    World::ReportHookError(*entry.component, HookName(kind));
                }
            }
        }
    }
}

} // namespace engine
