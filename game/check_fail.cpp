/*
 * Watches the gap between the fail line and the highest settled fruit, and turns it into a warning
 * and, in time, the end of the game. Start derives the warning distance, OpenCheck arms the check,
 * and Update then runs two separate timers, one for being near the line and one for being over it.
 */
#include "game/check_fail.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "game/level_events.h"

#include <limits>

namespace game
{

void CheckFail::OpenCheck()
{
    _checking = true;
    overTime = 0.0f;
    lastWarningTime = 0.0f;
}

void CheckFail::Start()
{
    overTime = 0.0f;
    // A sixth of the height from maxDepth up to the line: a line at 3.6 gives (3.6 + 2.4) / 6 = 1.
    lastWarningDistance = (GetTransform().LocalPosition().y - maxDepth) / 6.0f;
    LevelCtrl* level = myLevelCtrl.Get();
    LevelEvents* events = level ? level->levelEvents.Get() : nullptr;
    if (engine::Camera* camera = engine::Camera::Main(); camera && events)
    {
        LevelEvent event;
        event.kind = LevelEventKind::FailLinePlaced;
        event.place = camera->WorldToScreenPoint(GetTransform().Position());
        events->Publish(event);
    }
}

void CheckFail::AnnounceWarning(bool warning)
{
    // The value is empty at first, so the first call publishes even a false.
    if (_warningShown == warning)
        return;
    LevelCtrl* level = myLevelCtrl.Get();
    LevelEvents* events = level ? level->levelEvents.Get() : nullptr;
    if (!events)
        return;
    // Recorded only once there is a listener channel, so a change met without one is announced
    // later.
    _warningShown = warning;
    LevelEvent event;
    event.kind = LevelEventKind::FailWarning;
    event.warning = warning;
    events->Publish(event);
}

float CheckFail::GetClosestDistanceY() const
{
    float closest = std::numeric_limits<float>::max();
    LevelCtrl* level = myLevelCtrl.Get();
    if (!level)
        return closest;
    const float lineY = GetTransform().LocalPosition().y;
    for (const auto& handle : level->LevelBoxList)
    {
        BoxObj* box = handle.Get();
        if (!box || !box->GetObject().ActiveSelf() || box->isDropBoxObj())
            continue;
        // A line at 3, a centre at 2 and a half height of 0.5 leave 0.5; a top above the line
        // gives a negative gap.
        const float d = lineY - box->GetTransform().LocalPosition().y - box->GetHalfHeightY();
        if (d < closest)
            closest = d;
    }
    return closest;
}

void CheckFail::Update(float dt)
{
    if (!_checking)
        return;
    const float d = GetClosestDistanceY();

    if (d < lastWarningDistance)
    {
        lastWarningTime += dt;
        AnnounceWarning(lastWarningTime >= 1.0f);
    }
    else
    {
        lastWarningTime = 0.0f;
        AnnounceWarning(false);
    }

    // Time over the line must be unbroken, as one frame below it resets the count.
    if (d <= 0.0f)
    {
        overTime += dt;
        if (overTime >= overMaxTime)
        {
            // Closed first, so the next frames do not end the game again.
            CloseCheck();
            if (GameCtrl* ctrl = GameCtrl::InstanceIfAny())
                ctrl->GameOver();
        }
    }
    else
    {
        overTime = 0.0f;
    }
}

void CheckFail::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(myLevelCtrl);
}

} // namespace game
