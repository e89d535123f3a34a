/** @file
 * `BoxClickArea`: the input surface over the play field. A drag moves the launcher fruit
 * sideways by the finger's movement (not to its absolute position), within the launcher's
 * travel; letting go drops it. A tap moves the fruit under the finger and drops it at once.
 * Pointer positions are world x positions of the pointer on the surface.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/gui/pointer_event.h"

namespace game
{

class BoxObj;
class LevelCtrl;

class BoxClickArea : public engine::Component,
                     public engine::IPointerClickHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler
{
public:
    engine::Handle<engine::SceneObject> leftPoint;
    engine::Handle<engine::SceneObject> rightPoint;

    /// The launcher fruit under control and the level it drops into (the level sets both at
    /// each refill).
    void SetCurClickObj(BoxObj* box, LevelCtrl& level);
    BoxObj* CurClickObj() const;
    bool IsMoving() const;

    void OnClick(float worldX);
    void OnBeginDrag(float worldX);
    void OnDrag(float worldX);
    void OnEndDrag();

    void OnPointerClick(engine::PointerEvent& event) override { OnClick(WorldX(event.position)); }
    /// The drag starts where the finger went down, so the fruit follows the whole movement
    /// (the drag itself begins only once the finger has moved past the drag threshold).
    void OnBeginDrag(engine::PointerEvent& event) override { OnBeginDrag(WorldX(event.pressPosition)); }
    void OnDrag(engine::PointerEvent& event) override { OnDrag(WorldX(event.position)); }
    void OnEndDrag(engine::PointerEvent& /*event*/) override { OnEndDrag(); }

    void RemapReferences(engine::ReferenceMap& map) override;

private:
    /// The world x of a screen point of the pointer (through the main camera).
    static float WorldX(engine::Vec2 screenPoint);
    void MoveTo(BoxObj& box, float worldX);
    void DropOnLevel();

    float _curX = 0.0f;
    engine::Handle<BoxObj> _curClickObj;
    engine::Handle<LevelCtrl> _level;
    bool _moving = false;
};

} // namespace game
