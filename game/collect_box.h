/** @file
 * `CollectBox`: a trigger zone below the play field that removes whatever enters it (a fruit
 * that escaped the box is taken out of the level first).
 */
#pragma once

#include "engine/core/component.h"
#include "engine/physics/contact_listener_2d.h"

namespace game
{

class CollectBox : public engine::Component, public engine::ContactListener2D
{
protected:
    void OnTriggerEnter2D(engine::Collider2D& other) override;
};

} // namespace game
