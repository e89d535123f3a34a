/** @file
 * `Collider2D`: the base of the circle, box and edge colliders. A collider becomes a fixture
 * of the nearest `RigidBody2D` on its object or up its parents; without one it gets a static
 * body of its own that follows its object.
 *
 * The fixture exists while the collider is enabled on an active object: `SetEnabled(false)`
 * removes it (touching pairs hear an exit), `SetEnabled(true)` adds it again. Sizes follow the
 * world scale of the collider's object; the physics layer is that object's `Layer()`.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_sync.h"

#include <vector>

class b2Body;
class b2Fixture;
struct b2FixtureDef;

namespace engine
{

class RigidBody2D;
class SceneObject;

class Collider2D : public Component
{
public:
    ~Collider2D() override;

    /// A trigger reports overlaps (`OnTriggerEnter2D`) and pushes nothing.
    bool IsTrigger() const { return _settings.isTrigger; }
    void SetTrigger(bool isTrigger);
    /// Coulomb friction, 0 and up; a touching pair uses the geometric mean of both.
    float Friction() const { return _settings.friction; }
    void SetFriction(float friction);
    /// Restitution, 0 (no bounce) to 1; a touching pair uses the larger.
    float Bounciness() const { return _settings.bounciness; }
    void SetBounciness(float bounciness);
    /// kg/m²; gives the body its mass unless the body has a mass of its own.
    float Density() const { return _settings.density; }
    void SetDensity(float density);
    /// Centre of the shape in the object's local space.
    Vec2 Offset() const { return _settings.offset; }
    void SetOffset(Vec2 offset);

    /// The rigid body this collider is a fixture of, or nullptr (none, or a static body of its own).
    RigidBody2D* AttachedRigidBody() const;
    /// The object whose body carries this collider: the rigid body's object, or this one's.
    SceneObject& BodyObject() const;
    /// True while the collider takes part in the simulation.
    bool IsInSimulation() const { return !_fixtures.empty(); }

protected:
    Collider2D() { m_frameCalls = false; }
    /// A clone keeps the settings; its fixture is made when it is first active.
    Collider2D(const Collider2D& other);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Makes this collider's shapes in the body's frame and adds them to `body` with `def`,
    /// appending the fixtures to `out`; none (after logging why) when a shape would be degenerate.
    virtual void CreateFixtures(b2Body& body, b2FixtureDef& def, const physics_detail::ShapeFrame& frame,
                                std::vector<b2Fixture*>& out) const = 0;
    /// A shape parameter changed: the fixture is rebuilt (now, or after the callbacks).
    void ShapeChanged();
    /// Logs once per collider why its shape cannot become a fixture.
    void ReportDegenerateShape(const char* why) const;

private:
    friend class PhysicsWorld;
    friend class RigidBody2D;

    struct Settings
    {
        bool isTrigger = false;
        float friction = 0.4f;
        float bounciness = 0.0f;
        float density = 1.0f;
        Vec2 offset;
    };

    void Touch();

    Settings _settings;

    // Run-time state, never copied.
    std::vector<b2Fixture*> _fixtures; ///< one per shape (an edge has one per segment)
    RigidBody2D* _attached = nullptr;  ///< the body this is a fixture of, or nullptr
    physics_detail::BodySync _ownBody; ///< a static body of its own when there is no rigid body
    physics_detail::ShapeFrame _frame; ///< the frame the fixture was made for
    physics_detail::ListenerCache _listeners;
    physics_detail::ColliderReceivers _receivers;
    int _layer = 0;       ///< the layer the fixture filters with
    int _index = -1;      ///< place in the world's collider list while placed
    bool _placed = false; ///< on a body (with fixtures, or a degenerate shape without)
    bool _live = false;
    bool _queued = false;
    bool _shapeDirty = false;
    mutable bool _reportedDegenerate = false;
};

} // namespace engine
