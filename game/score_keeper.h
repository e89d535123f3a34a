/** @file
 * `ScoreKeeper`: the score of the round and the run's counters, kept from the level's events.
 * A merge to level L adds L + 1 to the current score (which raises the best score and
 * refreshes the score display); drops, merges and the highest level made are counted for the
 * built-in player's summary.
 */
#pragma once

#include "engine/core/component.h"
#include "game/level_events.h"

namespace game
{

class ScoreKeeper : public engine::Component
{
public:
    ScoreKeeper() { m_frameCalls = false; }

    /// Set in the scene.
    engine::Handle<LevelEvents> levelEvents;

    void OnLevelEvent(const LevelEvent& event);

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;

private:
    LevelEvents::Subscription _listening;
};

} // namespace game
