/*
 * Lets the player look at skins, buy them with gold and equip them. A tap on a slot only changes
 * the selection _currentSkin; BuyCurrentGoods and EquipSkin then act on that selection, and each
 * change is followed by UpdateUI, which redraws slots and buttons from the stored unlocks, the
 * gold and the equipped skin. Skin 0 is owned from the start, and buying does not equip.
 */
#include "screens/skin_panel.h"

#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/gui/text.h"
#include "engine/store/prefs.h"
#include "game/audio_mgr.h"
#include "game/game_obj_container.h"
#include "game/logic_ctrl.h"
#include "game/normal_res_ctrl.h"
#include "screens/main_menu.h"
#include "screens/panel_buttons.h"

namespace game
{
namespace
{
void SetShown(engine::SceneObject* obj, bool shown)
{
    if (obj)
        obj->SetActive(shown);
}
} // namespace

void SkinPanel::Start()
{
    // The shop's buttons sound as the game's buttons do: "click", and "shutdown" to close.
    OnClick(closeButton.Get(), *this, &SkinPanel::ClosePanel, &AudioMgr::CloseButtonClick);
    OnClick(buyButton.Get(), *this, &SkinPanel::BuyCurrentGoods, &AudioMgr::NormalButtonClick);
    OnClick(equipButton.Get(), *this, &SkinPanel::EquipSkin, &AudioMgr::NormalButtonClick);
    engine::Handle<SkinPanel> self(this);
    // The index is captured by value, so each listener keeps its own slot number, which is also
    // the skin number. A slot without a button is passed over.
    for (std::size_t i = 0; i < skinList.size(); ++i)
        if (GameObjContainer* slot = skinList[i].Get())
            if (engine::SceneObject* select = slot->GetGameObj(0))
                if (auto* button = select->GetComponent<engine::Button>())
                    button->onClick.AddListener(
                        [self, i]
                        {
                            if (SkinPanel* panel = self.Get())
                                panel->OnSelectSkin(static_cast<int>(i));
                            AudioMgr::NormalButtonClick();
                        });
    _currentSkin = LogicCtrl::Instance().EquippedSkin();
    UpdateUI();
}

bool SkinPanel::IsSkinUnlocked(int index)
{
    return index == 0 || engine::Prefs::GetInt(KEY_UNLOCK_SKIN + std::to_string(index), 0) == 1;
}

void SkinPanel::UnlockSkin(int index)
{
    if (index != 0)
        engine::Prefs::SetInt(KEY_UNLOCK_SKIN + std::to_string(index), 1);
}

int SkinPanel::GetUnlockedSkinCount() const
{
    // Counting starts at 1 because the free skin must not affect the price: in a list of six with
    // skins 0, 2 and 5 owned, the count is 2.
    int count = 0;
    for (int i = 1; i < static_cast<int>(skinList.size()); ++i)
        count += IsSkinUnlocked(i) ? 1 : 0;
    return count;
}

int SkinPanel::GetCurrentSkinPrice() const
{
    // One price holds for whichever skin is bought next; it depends on how many are owned, not on
    // which one is selected.
    return LogicCtrl::Instance().GetSkinPrice(GetUnlockedSkinCount());
}

void SkinPanel::OnSelectSkin(int index)
{
    if (index == _currentSkin)
        return;
    _currentSkin = index;
    UpdateUI();
}

void SkinPanel::UpdateUI()
{
    NormalResCtrl* res = NormalResCtrl::InstanceIfAny();
    for (std::size_t i = 0; i < skinList.size(); ++i)
    {
        GameObjContainer* slot = skinList[i].Get();
        if (!slot)
            continue;
        const int skin = static_cast<int>(i);
        const bool owned = IsSkinUnlocked(skin);
        // Object 1 is the picture, shown for owned skins only; object 2 shows while the skin is
        // locked, and object 3 marks the selection.
        if (engine::SceneObject* picture = slot->GetGameObj(1))
        {
            if (auto* image = picture->GetComponent<engine::Image>(); image && owned && res)
                image->SetSprite(res->GetSkinSprite(skin, 0));
            picture->SetActive(owned);
        }
        SetShown(slot->GetGameObj(2), !owned);
        SetShown(slot->GetGameObj(3), skin == _currentSkin);
    }
    LogicCtrl& logic = LogicCtrl::Instance();
    const bool owned = IsSkinUnlocked(_currentSkin);
    const int price = GetCurrentSkinPrice();
    const int gold = logic.CurrentGold();
    SetShown(priceObj.Get(), !owned);
    SetShown(equipObj.Get(), owned);
    // At most one of the two buttons shows: equip for an owned skin not yet in use, buy for a
    // locked one the gold covers. With 300 gold and a price of 500 neither does.
    if (engine::Button* button = equipButton.Get())
        button->GetObject().SetActive(owned && logic.EquippedSkin() != _currentSkin);
    if (engine::Button* button = buyButton.Get())
        button->GetObject().SetActive(!owned && gold >= price);
    for (const auto& h : {priceText, priceText1})
        if (engine::Text* text = h.Get())
            text->SetText(std::to_string(price));
    if (engine::Text* text = goldText.Get())
        text->SetText(std::to_string(gold));
}

void SkinPanel::BuyCurrentGoods()
{
    // A skin that is owned already is never bought twice.
    if (IsSkinUnlocked(_currentSkin))
        return;
    LogicCtrl& logic = LogicCtrl::Instance();
    // The price is read before UnlockSkin, which raises the owned count that the price is looked
    // up by: with two skins bought, the player pays the price for 2, not for 3.
    const int price = GetCurrentSkinPrice();
    if (logic.CurrentGold() < price)
        return;
    UnlockSkin(_currentSkin);
    logic.AddGold(-price);
    UpdateUI();
    if (MainMenu* menu = MainMenu::InstanceIfAny())
        menu->OpenNewSkin(_currentSkin);
}

void SkinPanel::EquipSkin()
{
    // Stored first, because UpdateUI hides the equip button by comparing the stored skin with the
    // selection.
    LogicCtrl::Instance().SetEquippedSkin(_currentSkin);
    NormalResCtrl::RefreshAllActiveBoxes();
    UpdateUI();
}

void SkinPanel::ClosePanel()
{
    GetObject().SetActive(false);
}

void SkinPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(goldText);
    map.Remap(closeButton);
    map.Remap(buyButton);
    map.Remap(equipButton);
    map.Remap(priceText);
    map.Remap(priceText1);
    map.Remap(equipObj);
    map.Remap(priceObj);
    for (auto& h : skinList)
        map.Remap(h);
}

} // namespace game
