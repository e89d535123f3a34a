/*
 * Turns taps and drags into sideways moves of one held fruit and a request to the level to drop
 * it. Both gestures place the fruit through MoveTo, which keeps it between the two end points, and
 * both release it afterwards, so SetCurClickObj must supply the next one.
 */
#include "game/box_click_area.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "foundation/log.h"
#include "game/box_obj.h"
#include "game/level_ctrl.h"

#include <algorithm>

using namespace foundation;

namespace game
{
float BoxClickArea::WorldX(engine::Vec2 screenPoint)
{
    // The surface lies on the HUD's screen-space canvas; the play field is the main camera's.
    const engine::Camera* camera = engine::Camera::Main();
    return camera ? camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0.0f}).x : screenPoint.x;
}

void BoxClickArea::SetCurClickObj(BoxObj* box, LevelCtrl& level)
{
    _curClickObj = box;
    _level = &level;
}

void BoxClickArea::DropOnLevel()
{
    if (LevelCtrl* level = _level.Get())
        level->DropNewBox();
}

BoxObj* BoxClickArea::CurClickObj() const
{
    return _curClickObj.Get();
}

bool BoxClickArea::IsMoving() const
{
    return _moving && _curClickObj;
}

void BoxClickArea::MoveTo(BoxObj& box, float worldX)
{
    const float half = box.GetHalfWidthX();
    float lo = leftPoint ? leftPoint->GetTransform().Position().x + half : worldX;
    float hi = rightPoint ? rightPoint->GetTransform().Position().x - half : worldX;
    // std::clamp needs lo <= hi. With ends at 0 and 3 and a half width of 2, lo is 2 and hi is 1,
    // so both become 1.5.
    if (lo > hi)
        lo = hi = (lo + hi) * 0.5f; // a fruit wider than the travel sits in the middle
    engine::Vec3 p = box.GetTransform().Position();
    p.x = std::clamp(worldX, lo, hi);
    box.GetTransform().SetPosition(p);
}

void BoxClickArea::OnClick(float worldX)
{
    Log::printc("OnPointerUp OnPointerUp ");
    if (_moving)
        return;
    Log::printc("gggggggg");
    BoxObj* box = _curClickObj.Get();
    if (!box)
        return;
    MoveTo(*box, worldX);
    DropOnLevel();
    _curClickObj.Reset();
    _moving = false;
}

void BoxClickArea::OnBeginDrag(float worldX)
{
    // Until OnEndDrag clears this, OnClick does nothing.
    _moving = true;
    _curX = worldX;
}

void BoxClickArea::OnDrag(float worldX)
{
    const float dx = worldX - _curX;
    // Advanced even when no fruit is held, so one supplied during the drag doesn't jump by the
    // movement already made.
    _curX = worldX;
    if (BoxObj* box = _curClickObj.Get())
        MoveTo(*box, box->GetTransform().Position().x + dx);
}

void BoxClickArea::OnEndDrag()
{
    _curClickObj.Reset();
    _moving = false;
    DropOnLevel();
}

void BoxClickArea::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(leftPoint);
    map.Remap(rightPoint);
}

} // namespace game
