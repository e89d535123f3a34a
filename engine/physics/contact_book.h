/** @file
 * `ContactBook` (internal): Box2D's contact listener. During the step it only counts which
 * collider pairs touch; the physics world reads the pairs after the step and calls back.
 *
 * A pair is two colliders (and whether it is a trigger overlap), not a Box2D contact: an edge
 * collider touches through one Box2D contact per segment, and a fixture rebuilt for a new
 * scale or body type ends one contact and begins another without the pair ever parting.
 */
#pragma once

#include "engine/core/object.h"

#include <box2d/box2d.h>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine
{
class Collider2D;
}

namespace engine::physics_detail
{

/// One collider of a pair and where a callback about it goes.
struct ContactSide
{
    /// The collider itself, valid while the pair touches: a touching pair has live Box2D
    /// contacts, whose fixtures exist, and a collider removes its fixtures before it is freed.
    Collider2D* live = nullptr;
    ObjectId collider;
    ObjectId rigidBody;      ///< none for a collider with a static body of its own
    ObjectId bodyObject;     ///< the object that carries the body
    ObjectId colliderObject; ///< the collider's own object
};

struct ContactPair
{
    /// Box2D's fixture A and B of the contact that began the pair: the order in which the
    /// two sides hear their callbacks (it does not depend on object ids, so a replay of the
    /// same scene delivers in the same order).
    ContactSide a;
    ContactSide b;
    b2Contact* contact = nullptr; ///< a Box2D contact of the pair that touches now, if known
    int touching = 0;             ///< Box2D contacts of the pair that touch now
    /// Velocity of b relative to a where they first touched, before the solver met them (m/s).
    b2Vec2 impactVelocity = b2Vec2_zero;
    bool trigger = false;
    bool entered = false;  ///< its enter callback went out
    bool begun = false;    ///< began touching since the last delivery
    bool finished = false; ///< delivered its exit; no longer in the book's index
    bool forgotten = false;
};

class ContactBook final : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    std::vector<ContactPair>& Pairs() { return _pairs; }
    /// Forgets the pairs marked finished (after a delivery), keeping the others in order.
    /// Finished pairs stay in the list, skipped, until they outnumber the others.
    void RemoveFinished();
    int TouchingCount() const;

private:
    struct Key
    {
        std::uint64_t a;
        std::uint64_t b;
        bool trigger;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const
        {
            return static_cast<std::size_t>((k.a * 0x9E3779B97F4A7C15ull) ^ (k.b + 0x632BE59BD9B4E019ull) ^
                                            (k.trigger ? 0xBF58476D1CE4E5B9ull : 0ull));
        }
    };

    static Key KeyOf(b2Contact& contact);

    static Key KeyOf(const ContactPair& pair)
    {
        const std::uint64_t a = pair.a.collider.Key();
        const std::uint64_t b = pair.b.collider.Key();
        return {a < b ? a : b, a < b ? b : a, pair.trigger};
    }

    std::vector<ContactPair> _pairs;
    std::unordered_map<Key, std::size_t, KeyHash> _index;
    std::size_t _finished = 0; ///< finished pairs still in `_pairs`
};

/// The id a fixture's user data carries (its collider's).
ObjectId ColliderIdOf(b2Fixture& fixture);

} // namespace engine::physics_detail
