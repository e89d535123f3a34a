/** @file
 * `PlayReports`: the analytics reports of play, sent from the level's events: every drop
 * reports "merge_move" through `GameMain::Upload103`.
 */
#pragma once

#include "game/level_listener.h"

namespace game
{

class PlayReports : public LevelListener
{
public:
    PlayReports() : LevelListener(ListenerOrder::Reports) {}

protected:
    void OnLevelEvent(const LevelEvent& event) override;
};

} // namespace game
