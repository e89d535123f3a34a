/*
 * Fills a list of slots with a picture and a number for each fruit level, and hides itself on a
 * button. Start connects the button; the pictures and numbers change only when UpdateUI is called,
 * so a newly equipped skin shows after the next call.
 */
#include "screens/price_info_panel.h"

#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/gui/text.h"
#include "game/game_obj_container.h"
#include "game/logic_ctrl.h"
#include "game/normal_res_ctrl.h"
#include "screens/panel_buttons.h"

#include <string>

namespace game
{

void PriceInfoPanel::Start()
{
    OnClick(closeButton.Get(), *this, &PriceInfoPanel::ClosePanel);
}

void PriceInfoPanel::UpdateUI()
{
    NormalResCtrl* res = NormalResCtrl::InstanceIfAny();
    LogicCtrl& logic = LogicCtrl::Instance();
    // The index in the list is the level itself, so an empty entry is skipped but keeps its place:
    // with entry 2 empty, entry 3 still shows level 3.
    for (std::size_t level = 0; level < fruitList.size(); ++level)
    {
        GameObjContainer* slot = fruitList[level].Get();
        if (!slot)
            continue;
        const int l = static_cast<int>(level);
        if (engine::SceneObject* picture = slot->GetGameObj(0))
            if (auto* image = picture->GetComponent<engine::Image>(); image && res)
                image->SetSprite(res->GetEquippedSkinSprite(l));
        if (engine::SceneObject* value = slot->GetGameObj(1))
            if (auto* text = value->GetComponent<engine::Text>())
                text->SetText(std::to_string(logic.GetFruitScore(l)));
    }
}

void PriceInfoPanel::ClosePanel()
{
    GetObject().SetActive(false);
}

void PriceInfoPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(closeButton);
    for (auto& h : fruitList)
        map.Remap(h);
}

} // namespace game
