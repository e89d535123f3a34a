/** @file
 * `SkinPanel`: the skin shop. Skins recolour every fruit; skin 0 is free, the others are
 * bought with gold ("unlock_skin_<n>" = 1) and then equipped. The price depends on how many
 * skins were bought before, not on which one is selected.
 */
#pragma once

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace engine
{
class Button;
class Text;
} // namespace engine

namespace game
{

class GameObjContainer;

class SkinPanel : public engine::Component
{
public:
    static constexpr const char* KEY_UNLOCK_SKIN = "unlock_skin_";

    engine::Handle<engine::Text> goldText;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Button> buyButton;
    engine::Handle<engine::Button> equipButton;
    engine::Handle<engine::Text> priceText;
    engine::Handle<engine::Text> priceText1;
    engine::Handle<engine::SceneObject> equipObj;
    engine::Handle<engine::SceneObject> priceObj;
    /// One slot per skin: 0 the select button, 1 the picture, 2 the lock cover, 3 the marker.
    std::vector<engine::Handle<GameObjContainer>> skinList;

    void UpdateUI();
    void OnSelectSkin(int index);
    void BuyCurrentGoods();
    void EquipSkin();
    void ClosePanel();

    static bool IsSkinUnlocked(int index);
    static void UnlockSkin(int index);
    int GetUnlockedSkinCount() const;
    int GetCurrentSkinPrice() const;
    int CurrentSkin() const { return _currentSkin; }

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Start() override;

private:
    int _currentSkin = 0;
};

} // namespace game
