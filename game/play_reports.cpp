/** @file
 * `PlayReports`: "merge_move" for every drop.
 */
#include "game/play_reports.h"

#include "engine/core/scene_object.h"
#include "game/game_main.h"

namespace game
{

void PlayReports::Awake()
{
    LevelEvents* events = levelEvents.Get();
    if (!events)
        return;
    engine::Handle<PlayReports> self(this);
    _listening = events->Subscribe(ListenerOrder::Reports,
                                   [self](const LevelEvent& e)
                                   {
                                       if (self.Get() && e.kind == LevelEventKind::Dropped)
                                           GameMain::Upload103("merge_move", "", "", "");
                                   });
}

void PlayReports::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(levelEvents);
}

} // namespace game
