/** @file
 * The scene's fruit templates, skin pictures and colours.
 */
#include "game/normal_res_ctrl.h"

#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/boom_effect.h"
#include "game/box_obj.h"
#include "game/fruit_tables.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"

#include <stdexcept>
#include <string>

namespace game
{

// Publishes this component as the one `Instance` finds; a holder that awakes later simply takes
// the place of an earlier one.
void NormalResCtrl::Awake()
{
    sInstance = this;
}

void NormalResCtrl::OnDestroy()
{
    // If another holder has already taken over `sInstance`, destroying this one must leave that
    // newer handle alone.
    if (sInstance.Get() == this)
        sInstance.Reset();
}

std::shared_ptr<engine::Sprite> NormalResCtrl::GetSkinSprite(int skin, int level) const
{
    // The position in this array is the skin number, and the check against `SKIN_COUNT` is the
    // only guard on it, so a higher count needs another list here.
    const std::vector<std::shared_ptr<engine::Sprite>>* lists[] = {&skinSprites1, &skinSprites2,
                                                                   &skinSprites3, &skinSprites4};
    if (skin < 0 || skin >= LogicCtrl::SKIN_COUNT)
    {
        engine::DebugLog::LogError("GetEquippedSkinSprite == null : " + std::to_string(skin));
        return nullptr;
    }
    const auto& list = *lists[skin];
    // With 5 pictures, level 6 takes index 1 and level -1 takes index 4. The name passed for the
    // error counts from one: skin 0 is "skinSprites1".
    return list[WrapLevel(level, list.size(), "skinSprites" + std::to_string(skin + 1))];
}

std::shared_ptr<engine::Sprite> NormalResCtrl::GetEquippedSkinSprite(int level) const
{
    return GetSkinSprite(LogicCtrl::Instance().EquippedSkin(), level);
}

engine::Color NormalResCtrl::GetSkinColor(int skin, int level) const
{
    const std::vector<engine::Color>* lists[] = {&skinColors1, &skinColors2, &skinColors3, &skinColors4};
    if (skin < 0 || skin >= LogicCtrl::SKIN_COUNT)
        return engine::Color::White();
    const auto& list = *lists[skin];
    return list[WrapLevel(level, list.size(), "skinColors" + std::to_string(skin + 1))];
}

engine::SceneObject* NormalResCtrl::GetBoxTemplate(int level) const
{
    return block3DList[WrapLevel(level, block3DList.size(), "block3DList")].Get();
}

engine::Color NormalResCtrl::GetBoxObjColor(int level) const
{
    return boxColorList[WrapLevel(level, boxColorList.size(), "boxColorList")];
}

// The sheet's type counts from one, unlike the list. With 5 colours, type 3 gives index 2, while
// types 0 and 6 both give index 0.
engine::Color NormalResCtrl::GetDegreeColor(int degree) const
{
    const int colorType = LogicCtrl::Instance().GetColorType(degree);
    const auto count = static_cast<int>(boxColorList.size());
    // This lookup does not go through `WrapLevel`, so it needs its own check: on an empty list
    // even the fallback index 0 would read out of bounds.
    if (count == 0)
        throw std::logic_error("the table boxColorList is empty: no colour for level " +
                               std::to_string(degree));
    // A type beyond the list, or of 0 or less, falls back to the first colour.
    const int index = colorType > count || colorType <= 0 ? 0 : colorType - 1;
    return boxColorList[static_cast<std::size_t>(index)];
}

void NormalResCtrl::ChangeBox(BoxObj& boxObj, int level) const
{
    if (engine::SpriteRenderer* renderer = boxObj.SpriteRenderer())
        renderer->SetSprite(GetEquippedSkinSprite(level));
}

void NormalResCtrl::RefreshAllActiveBoxes()
{
    NormalResCtrl* res = sInstance.Get();
    GameCtrl* gameCtrl = GameCtrl::InstanceIfAny();
    LevelCtrl* level = gameCtrl ? gameCtrl->CurLevelCtrl() : nullptr;
    if (!res || !level)
        return;
    // Handles whose fruit is gone resolve to null and are skipped.
    for (const auto& h : level->LevelBoxList)
        if (BoxObj* box = h.Get())
            res->ChangeBox(*box, box->CurrentLevel());
    if (BoxObj* waiting = level->CurrentThrowBoxObj())
        res->ChangeBox(*waiting, waiting->CurrentLevel());
}

// Covers each handle member of the class, so a new handle field needs its line here too; the
// pictures and colours are not handles and stay out.
void NormalResCtrl::RemapReferences(engine::ReferenceMap& map)
{
    for (auto& h : block3DList)
        map.Remap(h);
    for (auto& h : boomEffectList)
        map.Remap(h);
    map.Remap(selfBoomEffect);
    map.Remap(fruitBoomEffect);
}

} // namespace game
