/** @file
 * `ScoreKeeper`: scores merges and counts drops and merges.
 */
#include "game/score_keeper.h"

#include "engine/core/scene_object.h"
#include "game/game_stats.h"
#include "game/logic_ctrl.h"

#include <algorithm>

namespace game
{

// Only drops and merges change anything here. The other kinds are listed by name instead of under
// a default, so each one is visibly ignored.
void ScoreKeeper::OnLevelEvent(const LevelEvent& event)
{
    switch (event.kind)
    {
    case LevelEventKind::Dropped:
        ++GameStats::Counters().drops;
        break;
    case LevelEventKind::Merged:
    {
        GameSession::RunCounters& counters = GameStats::Counters();
        ++counters.merges;
        // Merges arrive in any order of level, so the maximum is kept: after levels 4 and 2 it is
        // still 4.
        counters.maxLevel = std::max(counters.maxLevel, event.level);
        // A merge to level 3 adds 4 points, and one to level 0 still adds 1.
        LogicCtrl::Instance().AddCurrentScore(event.level + 1);
        break;
    }
    case LevelEventKind::GameOver:
    case LevelEventKind::Revived:
    case LevelEventKind::BoardLoaded:
    case LevelEventKind::RoundEnded:
    case LevelEventKind::FailWarning:
    case LevelEventKind::FailLinePlaced:
        break;
    }
}

} // namespace game
