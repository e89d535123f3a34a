/*
 * Shows one combo word at a time request and hides the words again by a delayed call, and lets a
 * blast component push on the current level. The words are handles that may be empty, so each use
 * checks them first.
 */
#include "game/ui_effect_ctrl.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/animator.h"
#include "foundation/random_generator.h"
#include "game/audio_mgr.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"

using namespace foundation;

namespace game
{

void UIEffectCtrl::Awake()
{
    // Instance and InstanceIfAny find this component only after Awake has run.
    sInstance = this;
    for (const auto& h : comboTextEffectList)
        if (engine::Animator* word = h.Get())
            word->GetObject().SetActive(false);
}

void UIEffectCtrl::PlayComboEffect(int count)
{
    // Counts 3 and 4 draw from the first group of words and 5 or more from the group starting at
    // index 3. A count below 3 keeps -1 and shows nothing.
    int index = -1;
    if (count == 3 || count == 4)
        index = RandomGenerator::Shared().Range(0, 3);
    else if (count >= 5)
        index = RandomGenerator::Shared().Range(3, 5);
    if (index >= 0 && index < static_cast<int>(comboTextEffectList.size()))
        if (engine::Animator* word = comboTextEffectList[static_cast<std::size_t>(index)].Get())
        {
            AudioMgr::PlaySoundStatic("urgeWord");
            word->GetObject().SetActive(true);
            word->ResetState();
            word->Play("Word");
        }
    // The string must match the name registered in the constructor, or the delayed call cannot
    // find the method.
    Invoke("HideCombEffect", 2.0);
}

void UIEffectCtrl::HideCombEffect()
{
    for (const auto& h : comboTextEffectList)
        if (engine::Animator* word = h.Get())
            word->GetObject().SetActive(false);
}

void UIEffectCtrl::RemapReferences(engine::ReferenceMap& map)
{
    for (auto& h : comboTextEffectList)
        map.Remap(h);
}

void Bom::TestBoom()
{
    // Does nothing when there is no game controller or no current level.
    if (GameCtrl* ctrl = GameCtrl::InstanceIfAny())
        if (LevelCtrl* level = ctrl->CurLevelCtrl())
            level->AddBoomForce(GetTransform().LocalPosition(), comboBoom, nullptr);
}

} // namespace game
