/** @file
 * `LevelListener`: a component that hears the level's events in its place of the listener
 * order. It subscribes at its creation step to the `LevelEvents` the scene gives it, the
 * subscription ends with the component, and a copy remaps the handle to the copied hub.
 * Listeners only override `OnLevelEvent`.
 */
#pragma once

#include "engine/core/component.h"
#include "game/level_events.h"

namespace game
{

class LevelListener : public engine::Component
{
public:
    /// Set in the scene.
    engine::Handle<LevelEvents> levelEvents;

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    explicit LevelListener(ListenerOrder order) : _order(order) { m_frameCalls = false; }

    void Awake() override;
    /// One event of the level, after the step that made it.
    virtual void OnLevelEvent(const LevelEvent& event) = 0;

private:
    ListenerOrder _order;
    LevelEvents::Subscription _listening;
};

} // namespace game
