/** @file
 * `MergeEffects`: the merge sound and the merge effect, played for each merge of the level.
 */
#include "game/merge_effects.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/audio_mgr.h"
#include "game/boom_effect.h"
#include "game/box_obj.h"
#include "game/logic_ctrl.h"
#include "game/normal_res_ctrl.h"

namespace game
{

void MergeEffects::OnLevelEvent(const LevelEvent& event)
{
    // An event whose fruit no longer exists is skipped entirely, sound included.
    if (BoxObj* box = event.box.Get(); box && event.kind == LevelEventKind::Merged)
        PlayMergeNewBoxEffect(*box, event.level);
}

void MergeEffects::PlayMergeNewBoxEffect(BoxObj& boxObj, int level)
{
    engine::Color color = engine::Color::White();
    // `level` is the new fruit's, so the colour comes from one level below: a new level 3 bursts
    // in the colour of level 2. Without the resources the colour stays white and the sound still
    // plays.
    if (NormalResCtrl* res = NormalResCtrl::InstanceIfAny())
        color = res->GetSkinColor(LogicCtrl::Instance().EquippedSkin(), level - 1);
    AudioMgr::PlaySoundStatic("hecheng");
    const LogicCtrl& logic = LogicCtrl::Instance();
    const float size = logic.GetFruitScale(level + 1) / logic.GetFruitScale(6);
    // The burst hangs under the fruit's parent, so the fruit's local position is valid there
    // unchanged and the burst does not move with the fruit.
    if (engine::SceneObject* root = boxObj.GetObject().Parent())
        PlayBoomEffect(*root, boxObj.GetTransform().LocalPosition(), size, color);
}

void MergeEffects::PlayBoomEffect(engine::SceneObject& root, engine::Vec3 pos, float size,
                                  engine::Color colorType)
{
    NormalResCtrl* res = NormalResCtrl::InstanceIfAny();
    if (!res || !res->fruitBoomEffect)
        return;
    BoomEffect& effect = engine::Instantiate(*res->fruitBoomEffect, &root);
    engine::SceneObject& obj = effect.GetObject();
    obj.SetName("boomEffect");
    obj.GetTransform().SetLocalPosition({pos.x, pos.y, -1.0f});
    obj.SetActive(true);
    effect.UpdateEffect(size, colorType);
    // The delay outlasts the burst as the scene builds it, whose particles live at most 0.6
    // seconds.
    engine::Destroy(&obj, 2.0f);
}

} // namespace game
