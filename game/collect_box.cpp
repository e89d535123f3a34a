#include "game/collect_box.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider_2d.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"

namespace game
{

void CollectBox::OnTriggerEnter2D(engine::Collider2D& other)
{
    // The fruit is the object that carries the entering collider's body.
    engine::SceneObject& entering = other.BodyObject();
    if (entering.IsDestroyed())
        return;
    if (BoxObj* box = entering.GetComponent<BoxObj>())
        if (GameCtrl* ctrl = GameCtrl::InstanceIfAny())
            if (LevelCtrl* level = ctrl->CurLevelCtrl())
                level->RemoveBox(*box);
    engine::Destroy(&entering);
}

} // namespace game
