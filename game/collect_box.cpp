#include "game/collect_box.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider_2d.h"
#include "game/box_obj.h"
#include "game/level_ctrl.h"

namespace game
{

void CollectBox::OnTriggerEnter2D(engine::Collider2D& other)
{
    // The fruit is the object that carries the entering collider's body.
    engine::SceneObject& entering = other.BodyObject();
    if (entering.IsDestroyed())
        return;
    // A fruit leaves the level that holds it (the one that made it).
    if (BoxObj* box = entering.GetComponent<BoxObj>())
        if (LevelCtrl* level = box->Level())
            level->RemoveBox(*box);
    engine::Destroy(&entering);
}

} // namespace game
