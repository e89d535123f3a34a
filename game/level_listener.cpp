/** @file
 * `LevelListener`: the subscription every listener of the level's events shares.
 */
#include "game/level_listener.h"

#include "engine/core/scene_object.h"

namespace game
{

void LevelListener::Awake()
{
    // With no hub set, the component stays unsubscribed without any error.
    LevelEvents* events = levelEvents.Get();
    if (!events)
        return;
    // The callback captures a handle instead of `this`, so an event arriving when the handle no
    // longer resolves is dropped rather than calling into a dead component.
    engine::Handle<LevelListener> self(this);
    _listening = events->Subscribe(_order,
                                   [self](const LevelEvent& e)
                                   {
                                       if (LevelListener* me = self.Get())
                                           me->OnLevelEvent(e);
                                   });
}

void LevelListener::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(levelEvents);
}

} // namespace game
