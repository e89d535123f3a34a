/** @file
 * `PlayReports`: the analytics reports of play, sent from the level's events: every drop
 * reports "merge_move" through `GameMain::Upload103`.
 */
#pragma once

#include "engine/core/component.h"
#include "game/level_events.h"

namespace game
{

class PlayReports : public engine::Component
{
public:
    PlayReports() { m_frameCalls = false; }

    /// Set in the scene.
    engine::Handle<LevelEvents> levelEvents;

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;

private:
    LevelEvents::Subscription _listening;
};

} // namespace game
