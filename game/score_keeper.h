/** @file
 * `ScoreKeeper`: the score of the round and the run's counters, kept from the level's events.
 * A merge to level L adds L + 1 to the current score (which raises the best score and
 * refreshes the score display); drops, merges and the highest level made are counted for the
 * built-in player's summary.
 */
#pragma once

#include "game/level_listener.h"

namespace game
{

class ScoreKeeper : public LevelListener
{
public:
    ScoreKeeper() : LevelListener(ListenerOrder::Score) {}

protected:
    void OnLevelEvent(const LevelEvent& event) override;
};

} // namespace game
