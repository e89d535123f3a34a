/*
 * Folds Box2D contacts into collider pairs. BeginContact finds or adds a pair through _index,
 * which maps a key to a position in _pairs, and EndContact lowers its count without removing it,
 * so a pair that parted can still be read afterwards. Once a pair is marked finished,
 * RemoveFinished drops it from the index and later from the list.
 */
#include "engine/physics/contact_book.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigid_body_2d.h"

#include <algorithm>

namespace engine::physics_detail
{
namespace
{
// If the id no longer resolves, live becomes null but the body and object ids keep their earlier
// values.
void FillSide(ContactSide& side, ObjectId colliderId)
{
    side.collider = colliderId;
    auto* collider = static_cast<Collider2D*>(ObjectRegistry::Resolve(colliderId));
    side.live = collider;
    if (!collider)
        return;
    RigidBody2D* body = collider->AttachedRigidBody();
    side.rigidBody = body ? body->Id() : ObjectId{};
    side.bodyObject = collider->BodyObject().Id();
    side.colliderObject = collider->GetObject().Id();
}
} // namespace

ObjectId ColliderIdOf(b2Fixture& fixture)
{
    // The user data packs two 32-bit halves, low half first: 0x0000000200000005 becomes {5, 2}.
    const auto key = static_cast<std::uint64_t>(fixture.GetUserData().pointer);
    return {static_cast<std::uint32_t>(key & 0xFFFFFFFFu), static_cast<std::uint32_t>(key >> 32)};
}

ContactBook::Key ContactBook::KeyOf(b2Contact& contact)
{
    b2Fixture& fa = *contact.GetFixtureA();
    b2Fixture& fb = *contact.GetFixtureB();
    const std::uint64_t a = fa.GetUserData().pointer;
    const std::uint64_t b = fb.GetUserData().pointer;
    // Sorting makes the key independent of fixture order: ids (9, 4) and (4, 9) both give (4, 9).
    // A sensor overlap and a solid touch of the same colliders stay separate pairs.
    return {std::min(a, b), std::max(a, b), fa.IsSensor() || fb.IsSensor()};
}

void ContactBook::BeginContact(b2Contact* contact)
{
    const Key key = KeyOf(*contact);
    const std::uint64_t idA = contact->GetFixtureA()->GetUserData().pointer;
    const std::uint64_t idB = contact->GetFixtureB()->GetUserData().pointer;
    const auto idOf = [](std::uint64_t k) {
        return ObjectId{static_cast<std::uint32_t>(k & 0xFFFFFFFFu), static_cast<std::uint32_t>(k >> 32)};
    };
    // The stored position is the one the new pair will take, so the push_back below must come
    // before any other change to _pairs.
    const auto [it, inserted] = _index.try_emplace(key, _pairs.size());
    if (inserted)
    {
        ContactPair pair;
        pair.trigger = key.trigger;
        pair.a.collider = idOf(idA);
        pair.b.collider = idOf(idB);
        _pairs.push_back(pair);
    }
    // Taken after the push_back, which may move the elements.
    ContactPair& pair = _pairs[it->second];
    ++pair.touching;
    pair.contact = contact;
    pair.begun = true;
    // Also on a pair that never parted: a rebuilt fixture may sit on another body now.
    const bool sameOrder = pair.a.collider.Key() == idA;
    // Sides keep the order of the pair's first contact. A later contact may list the fixtures the
    // other way round, so they are matched by id.
    FillSide(pair.a, idOf(sameOrder ? idA : idB));
    FillSide(pair.b, idOf(sameOrder ? idB : idA));

    // Box2D calls this before it solves the step: the velocities are those of the impact.
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    b2Body& bodyA = *contact->GetFixtureA()->GetBody();
    b2Body& bodyB = *contact->GetFixtureB()->GetBody();
    // A sensor contact has no manifold points and leaves world.points unset, so body A's centre of
    // mass stands in.
    const b2Vec2 at = contact->GetManifold()->pointCount > 0 ? world.points[0] : bodyA.GetWorldCenter();
    const b2Vec2 bMinusA =
        bodyB.GetLinearVelocityFromWorldPoint(at) - bodyA.GetLinearVelocityFromWorldPoint(at);
    // If Box2D's B moves at -5 along x towards a resting A, the value is -5, or +5 when the sides
    // are swapped.
    pair.impactVelocity = sameOrder ? bMinusA : -bMinusA;
}

void ContactBook::EndContact(b2Contact* contact)
{
    const auto it = _index.find(KeyOf(*contact));
    if (it == _index.end())
        return;
    ContactPair& pair = _pairs[it->second];
    // An edge touched on two segments goes from 2 to 1 here and still counts as touching.
    if (pair.touching > 0)
        --pair.touching;
    // Box2D destroys the contact after this call, so the pointer must not outlive it.
    if (pair.contact == contact)
        pair.contact = nullptr;
}

void ContactBook::RemoveFinished()
{
    // Forget them one by one (cheap), and compact the list only now and then: rebuilding the
    // index each step would cost an allocation per pair.
    for (ContactPair& p : _pairs)
        if (p.finished && !p.forgotten)
        {
            p.forgotten = true;
            // With its key gone, a new touch of the same colliders starts a fresh pair at the end
            // of the list.
            _index.erase(KeyOf(p));
            ++_finished;
        }
    // With 64 finished, 100 pairs are compacted (128 ≥ 100), but 200 pairs wait until 100 are
    // finished.
    if (_finished < 64 || _finished * 2 < _pairs.size())
        return;
    // Erasing shifts positions, so every index entry is rebuilt below, and references into Pairs()
    // become invalid.
    std::erase_if(_pairs, [](const ContactPair& p) { return p.forgotten; });
    _finished = 0;
    _index.clear();
    for (std::size_t i = 0; i < _pairs.size(); ++i)
        _index.emplace(KeyOf(_pairs[i]), i);
}

int ContactBook::TouchingCount() const
{
    return static_cast<int>(
        std::count_if(_pairs.begin(), _pairs.end(), [](const ContactPair& p) { return p.touching > 0; }));
}

} // namespace engine::physics_detail
