/** @file
 * `PlayReports`: "merge_move" for every drop.
 */
#include "game/play_reports.h"

#include "engine/core/scene_object.h"
#include "game/game_main.h"

namespace game
{

void PlayReports::OnLevelEvent(const LevelEvent& event)
{
    if (event.kind == LevelEventKind::Dropped)
        GameMain::Upload103("merge_move", "", "", "");
}

} // namespace game
