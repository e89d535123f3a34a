/*
 * Compares the gold and the cash pill's visibility with what was last shown, once a frame in
 * `LateUpdate`, and redraws or lays out again only on a difference. No other code has to report a
 * change.
 */
#include "screens/gold_counter.h"

#include "economy/money_panel.h"
#include "engine/core/scene_object.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/text.h"
#include "game/logic_ctrl.h"

namespace game
{

void GoldCounter::Start()
{
    UpdateUI();
}

void GoldCounter::LateUpdate(float /*dt*/)
{
    const engine::RectTransform* cash = cashPill.Get();
    const bool withCash = cash && cash->GetObject().ActiveSelf();
    // An empty optional equals neither true nor false, so the first frame lays the pills out in
    // either case.
    if (_withCash != withCash)
        LayOut(withCash);
    // One cached read a frame; the text is rebuilt only when the amount changed.
    if (LogicCtrl::Instance().CurrentGold() != _shown)
        UpdateUI();
}

void GoldCounter::UpdateUI()
{
    const int gold = LogicCtrl::Instance().CurrentGold();
    _shown = gold;
    if (engine::Text* text = goldText.Get())
        text->SetText(MoneyPanel::GetMoneyStr(static_cast<float>(gold)));
}

void GoldCounter::LayOut(bool withCash)
{
    _withCash = withCash;
    // With a slot 80 high and a gap of 8, each pill is 36 high and moves 22 from the slot's
    // position, the coin pill up and the cash pill down. Alone, the coin pill takes all 80 with no
    // shift.
    const float height = withCash ? (slotSize.y - pillGap) / 2.0f : slotSize.y;
    const float shift = withCash ? (height + pillGap) / 2.0f : 0.0f;
    if (engine::RectTransform* coin = coinPill.Get())
    {
        coin->SetAnchoredPosition({slotPosition.x, slotPosition.y + shift});
        coin->SetSizeDelta({slotSize.x, height});
    }
    if (engine::RectTransform* cash = cashPill.Get())
    {
        cash->SetAnchoredPosition({slotPosition.x, slotPosition.y - shift});
        cash->SetSizeDelta({slotSize.x, height});
    }
}

void GoldCounter::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(goldText);
    map.Remap(coinPill);
    map.Remap(cashPill);
}

} // namespace game
