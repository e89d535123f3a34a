/** @file
 * `ContactListener2D`: the mixin a component inherits to hear contact and trigger callbacks.
 *
 *     class BoxObj : public Component, public ContactListener2D
 *     {
 *     protected:
 *         void OnCollisionEnter2D(const Collision2D& collision) override;
 *     };
 *
 * The physics world calls these after each fixed step, never inside Box2D, on every enabled
 * listener of both bodies' objects (and of a collider's own object when it is not its body's).
 */
#pragma once

#include "engine/physics/physics_types.h"

namespace engine
{

class ContactListener2D
{
public:
    virtual ~ContactListener2D() = default;

protected:
    friend class PhysicsWorld;

    /// The first step in which the two colliders touch.
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    /// Every later step while they keep touching and at least one of the bodies is awake.
    virtual void OnCollisionStay2D(const Collision2D& /*collision*/) {}
    /// The first step after they stopped touching (a collider switched off or destroyed counts).
    virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}
    /// A collider started to overlap a trigger (or this trigger); `other` is the other collider.
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    /// The overlap ended; not heard when the other collider is already destroyed.
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
};

} // namespace engine
