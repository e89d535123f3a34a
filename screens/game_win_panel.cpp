/*
 * Settles a finished round. `UpdateUI` resets the panel, counts the fruits on the board, pays for
 * them and starts a timer; `PlayFruitAni` then starts the routine that reveals the counts and ends
 * with the total. The payout never waits for the animation, which only uses up the counted map.
 * The video path runs beside it: `OnClickAd` asks for the ad, and its success callback pays the
 * same amount once more.
 */
#include "screens/game_win_panel.h"

#include "ads/ad_ctrl.h"
#include "engine/core/scene_object.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/image.h"
#include "engine/gui/text.h"
#include "game/audio_mgr.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/game_main.h"
#include "game/game_obj_container.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "game/normal_res_ctrl.h"
#include "screens/panel_buttons.h"

#include <algorithm>
#include <limits>
#include <string>

namespace game
{

GameWinPanel::GameWinPanel()
{
    // The name under which `UpdateUI` sets the timer for the reveal.
    RegisterMethod("PlayFruitAni", &GameWinPanel::PlayFruitAni);
}

void GameWinPanel::Start()
{
    OnClick(restartButton.Get(), *this, &GameWinPanel::RestartGame, &AudioMgr::NormalButtonClick);
    OnClick(adButton.Get(), *this, &GameWinPanel::OnClickAd, &AudioMgr::NormalButtonClick);
}

std::map<int, int> GameWinPanel::GetLevelBoxDic()
{
    std::map<int, int> counts;
    GameCtrl* ctrl = GameCtrl::InstanceIfAny();
    LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    // With no level running the map stays empty: the round pays 0 and the reveal goes straight to
    // the total.
    if (!level)
        return counts;
    // A box may be destroyed and still be listed, so those are skipped and earn nothing. The map
    // sorts by level, and the reveal relies on that order.
    for (const auto& h : level->LevelBoxList)
        if (const BoxObj* box = h.Get(); box && !box->GetObject().IsDestroyed())
            ++counts[box->CurrentLevel()];
    return counts;
}

void GameWinPanel::UpdateUI(int currentScore)
{
    for (const auto& slot : fruitList)
        if (GameObjContainer* container = slot.Get())
            container->GetObject().SetActive(false);
    AudioMgr::PlaySoundStatic("failed");
    // Undoes what a doubled round left behind: `OnWatchAdSuccess` disables this button and hides
    // `doubleObj`.
    if (engine::Button* button = adButton.Get())
        button->SetInteractable(true);
    if (engine::SceneObject* obj = doubleObj.Get())
        obj->SetActive(true);
    if (engine::SceneObject* obj = totalObj.Get())
        obj->SetActive(false);
    _doubled = false;
    _adPending = false;

    // A snapshot of the board. The reveal erases its entries one by one, so the total has to be
    // worked out here, before the timer runs.
    _levelBoxDic = GetLevelBoxDic();
    LogicCtrl& logic = LogicCtrl::Instance();
    // Counted in 64 bits and kept to half the largest 32-bit value, so that the doubled
    // amount shown and paid after the video cannot wrap either.
    long long total = 0;
    for (const auto& [level, count] : _levelBoxDic)
        total += static_cast<long long>(count) * logic.GetFruitScore(level);
    // The upper bound is 1073741823; doubled it gives 2147483646, which still fits an int.
    _totalGold = static_cast<int>(std::clamp<long long>(total, 0, std::numeric_limits<int>::max() / 2));
    logic.AddGold(_totalGold);

    if (engine::Text* text = currentScoreText.Get())
        text->SetText(std::to_string(currentScore));
    if (engine::Text* text = bestScoreText.Get())
        text->SetText(std::to_string(logic.BestScore()));
    AudioMgr::PlaySoundStatic("win");
    Invoke("PlayFruitAni", 1.0);
}

void GameWinPanel::PlayFruitAni()
{
    AudioMgr::PlaySoundStatic("firework");
    StartRoutine(IShowFruits());
}

engine::Routine GameWinPanel::IShowFruits()
{
    int shown = 0;
    std::size_t nextSlot = 0;
    while (!_levelBoxDic.empty())
    {
        // Waits before the first, third, fifth and so on: five levels appear at 0.4, 0.4, 0.8, 0.8
        // and 1.2 s after the routine starts, and the total comes right after the fifth.
        if (shown % 2 == 0)
            co_await engine::WaitSeconds(0.4);
        const auto lowest = _levelBoxDic.begin();
        // More levels than slots: the rest is counted in the total only.
        if (nextSlot >= fruitList.size())
        {
            _levelBoxDic.clear();
            break;
        }
        // The slot index moves on even if the handle is empty; that level is then passed over
        // without a picture, and the loop still ends because its entry is erased below.
        if (GameObjContainer* slot = fruitList[nextSlot++].Get())
        {
            if (engine::SceneObject* picture = slot->GetGameObj(0))
                if (auto* image = picture->GetComponent<engine::Image>())
                    if (NormalResCtrl* res = NormalResCtrl::InstanceIfAny())
                        image->SetSprite(res->GetEquippedSkinSprite(lowest->first));
            if (engine::SceneObject* label = slot->GetGameObj(1))
                if (auto* text = label->GetComponent<engine::Text>())
                    text->SetText("x" + std::to_string(lowest->second));
            slot->GetObject().SetActive(true);
        }
        _levelBoxDic.erase(lowest);
        ++shown;
    }
    ShowTotal();
}

void GameWinPanel::ShowTotal()
{
    // The amount paid: after the double-coins video that is twice the board's coins.
    if (engine::Text* text = totalGoldText.Get())
        text->SetText(std::to_string(PaidGold()));
    if (engine::SceneObject* obj = totalObj.Get())
        obj->SetActive(true);
}

void GameWinPanel::OnClickAd()
{
    AdCtrl* ads = AdCtrl::InstanceIfAny();
    // One video at a time and one doubling per round; a tap with no ad loaded does nothing.
    if (_doubled || _adPending || !ads || !ads->IsLoadedContinueAd())
        return;
    _adPending = true;
    // The callbacks hold a handle, not `this`, since the panel may be gone by the time the video
    // answers.
    engine::Handle<GameWinPanel> self(this);
    ads->ShowContinueAds(
        [self]
        {
            if (GameWinPanel* panel = self.Get())
                panel->OnWatchAdSuccess();
        },
        [self]
        {
            if (GameWinPanel* panel = self.Get())
                panel->_adPending = false;
        });
}

void GameWinPanel::OnWatchAdSuccess()
{
    _adPending = false;
    // A second success for the same round must not pay again.
    if (_doubled)
        return;
    // Set before the text is written, because `PaidGold` reads it. With 120 coins on the board,
    // 120 were paid on opening, 120 more are paid here, and the text shows 240.
    _doubled = true;
    GameMain::Upload103("merge_revive", "", "", "");
    LogicCtrl& logic = LogicCtrl::Instance();
    logic.AddGold(_totalGold);
    if (engine::Text* text = totalGoldText.Get())
        text->SetText(std::to_string(PaidGold()));
    if (engine::Button* button = adButton.Get())
        button->SetInteractable(false);
    if (engine::SceneObject* obj = doubleObj.Get())
        obj->SetActive(false);
}

void GameWinPanel::RestartGame()
{
    // Hidden first: `MainMenu::ShowScore` drops score changes while this panel is active.
    GetObject().SetActive(false);
    GameMain::Upload103("merge_restart", "", "", "");
    if (GameCtrl* ctrl = GameCtrl::InstanceIfAny())
        ctrl->RestartGame();
}

void GameWinPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(bestScoreText);
    map.Remap(currentScoreText);
    map.Remap(totalGoldText);
    for (auto& h : fruitList)
        map.Remap(h);
    map.Remap(adButton);
    map.Remap(restartButton);
    map.Remap(doubleObj);
    map.Remap(totalObj);
}

} // namespace game
