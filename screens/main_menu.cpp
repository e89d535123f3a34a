/*
 * Connects the game to its screens. Three kinds of input arrive here: score changes through a
 * hook, level events through a subscription, and taps on the HUD buttons. Each ends in a small
 * method that activates a panel and then fills it, or updates the score or the warning line.
 * Panels opened by a tap are held back while the click area is moving; those opened by game events
 * are not.
 */
#include "screens/main_menu.h"

#include "economy/prop_ctrl.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/gui/text.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "foundation/random_generator.h"
#include "game/audio_mgr.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "screens/congratulation_panel.h"
#include "screens/game_win_panel.h"
#include "screens/panel_buttons.h"
#include "screens/price_info_panel.h"
#include "screens/rating_panel.h"
#include "screens/respawn_panel.h"
#include "screens/setting_panel.h"
#include "screens/skin_panel.h"

using namespace foundation;

namespace game
{

void MainMenu::Awake()
{
    sInstance = this;
    // The score display follows every change of the current score.
    engine::Handle<MainMenu> self(this);
    // Both callbacks hold a handle instead of `this`, so a call that comes after the menu is gone
    // does nothing.
    LogicCtrl::Instance().SetScoreChangedHook(
        [self](int score)
        {
            if (MainMenu* menu = self.Get())
                menu->ShowScore(score);
        });
    // Without an event source the menu still follows the score, but no panel opens by itself.
    if (LevelEvents* events = levelEvents.Get())
        _listening = events->Subscribe(ListenerOrder::Screens,
                                       [self](const LevelEvent& e)
                                       {
                                           if (MainMenu* menu = self.Get())
                                               menu->OnLevelEvent(e);
                                       });
}

// At most one branch runs for an event. Anything that matches none, such as a merge to level 6 or
// the loading of a restored board, is ignored.
void MainMenu::OnLevelEvent(const LevelEvent& event)
{
    if (event.kind == LevelEventKind::GameOver)
    {
        OpenRespawnPanel();
    }
    else if (event.kind == LevelEventKind::Merged && event.level >= 7)
    {
        // The celebration shows the merged box's own sprite, so it is skipped when the box is gone
        // or has no renderer.
        if (BoxObj* box = event.box.Get())
            if (engine::SpriteRenderer* sprite = box->SpriteRenderer())
                OpenLevelUpPanel(sprite->GetSprite());
    }
    else if (event.kind == LevelEventKind::BoardLoaded && !event.restored)
    {
        TryShowRating(true);
    }
    else if (event.kind == LevelEventKind::RoundEnded)
    {
        // Takes the score carried by the event, so the result does not depend on when `LogicCtrl`
        // resets its own. The rating panel is considered only after the result is up.
        OpenGameWinPanel(event.score);
        TryShowRating(false);
    }
    else if (event.kind == LevelEventKind::FailWarning)
    {
        if (event.warning)
            ShowDeadLine();
        else
            CloseDeadLine();
    }
    else if (event.kind == LevelEventKind::FailLinePlaced)
    {
        MoveWarningLines(event.place);
    }
}

void MainMenu::OnDestroy()
{
    // An empty hook replaces the one set in `Awake`. The logic object may already be gone at this
    // point, hence the check.
    if (LogicCtrl* logic = LogicCtrl::InstanceIfAny())
        logic->SetScoreChangedHook({});
}

void MainMenu::Start()
{
    // Each HUD button opens its panel, then plays the click (also while a drag blocks it).
    OnClick(settingBtn.Get(), *this, &MainMenu::OpenSettingPanel, &AudioMgr::NormalButtonClick);
    OnClick(priceInfoBtn.Get(), *this, &MainMenu::OpenPriceInfoPanel, &AudioMgr::NormalButtonClick);
    OnClick(skinBtn.Get(), *this, &MainMenu::OpenSkinPanel, &AudioMgr::NormalButtonClick);
    // The line starts hidden, whatever state it has in the scene; a fail warning brings it up.
    CloseDeadLine();
    UpdateUI();
}

bool MainMenu::CanClick() const
{
    GameCtrl* ctrl = GameCtrl::InstanceIfAny();
    LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    BoxClickArea* area = level ? level->clickArea.Get() : nullptr;
    // Blocks only while a click area exists and is moving. With no controller, level or area there
    // is no drag to disturb, so the tap counts.
    return !(area && area->IsMoving());
}

void MainMenu::UpdateUI()
{
    ShowScore(LogicCtrl::Instance().CurrentScore());
}

void MainMenu::ShowScore(int score)
{
    // The result shows the round's score: the HUD behind it keeps that score too, and the
    // reset to 0 at the end of the round shows with the next round (the scene reloads).
    if (const GameWinPanel* result = gameWinPanel.Get(); result && result->GetObject().ActiveInHierarchy())
        return;
    if (engine::Text* text = scoreText.Get())
        text->SetText(std::to_string(score));
}

void MainMenu::MoveWarningLines(engine::Vec3 p)
{
    engine::Animator* line = deadLine.Get();
    if (!line)
        return;
    // The line can be placed only as a rectangle inside a parent rectangle; otherwise it stays
    // where it is.
    auto* rect = dynamic_cast<engine::RectTransform*>(&line->GetTransform());
    engine::RectTransform* parent = rect ? rect->ParentRect() : nullptr;
    if (!parent)
        return;
    engine::Vec2 local;
    // Converted into the parent's space, because the local position set below is relative to the
    // parent.
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, {p.x, p.y}, uiCamera.Get(),
                                                                          local))
        return;
    const engine::Vec3 current = rect->LocalPosition();
    // Only the height follows the event; x is kept and z is set to 0.
    rect->SetLocalPosition({current.x, local.y, 0.0f});
}

void MainMenu::ShowDeadLine()
{
    engine::Animator* line = deadLine.Get();
    // A repeated warning leaves a visible line alone, so its animation is not restarted each time.
    if (!line || line->GetObject().ActiveSelf())
        return;
    line->GetObject().SetActive(true);
    line->ResetState();
    line->Play("Deadline");
}

void MainMenu::CloseDeadLine()
{
    if (engine::Animator* line = deadLine.Get())
        line->GetObject().SetActive(false);
}

namespace
{
/// Activates a panel of the menu (its creation step runs now, before it is filled).
template <class Panel>
Panel* Activate(const engine::Handle<Panel>& panel)
{
    // Returns null for an empty handle, which lets callers activate and fill a panel in one `if`.
    Panel* p = panel.Get();
    if (p)
        p->GetObject().SetActive(true);
    return p;
}
} // namespace

void MainMenu::OpenSettingPanel()
{
    if (CanClick())
        Activate(settingPanel);
}

void MainMenu::OpenSkinPanel()
{
    // The click sound is a separate callback given to `OnClick`, so returning here drops the panel
    // only.
    if (!CanClick())
        return;
    if (SkinPanel* panel = Activate(skinPanel))
        panel->UpdateUI();
}

void MainMenu::OpenPriceInfoPanel()
{
    if (!CanClick())
        return;
    if (PriceInfoPanel* panel = Activate(priceInfoPanel))
        panel->UpdateUI();
}

void MainMenu::OpenGameWinPanel(int currentScore)
{
    // Played before the panel is looked up, so it sounds even without one.
    AudioMgr::PlaySoundStatic("levelUp");
    if (GameWinPanel* panel = Activate(gameWinPanel))
        panel->UpdateUI(currentScore);
}

void MainMenu::OpenRespawnPanel()
{
    // No `CanClick` here: the end of a game opens this panel, not a tap.
    if (RespawnPanel* panel = Activate(respawnPanel))
        panel->UpdateUI();
}

void MainMenu::OpenLevelUpPanel(const std::shared_ptr<engine::Sprite>& sprite)
{
    CongratulationPanel* panel = congratulationPanel.Get();
    // Asked before activation, so a refused celebration never appears, not even for a frame.
    if (!panel || !panel->CanShow())
        return;
    Activate(congratulationPanel);
    panel->UpdateUI(sprite);
}

void MainMenu::OpenNewSkin(int skinType)
{
    if (NewSkinPanel* panel = Activate(newSkinPanel))
        panel->UpdateUI(skinType);
}

void MainMenu::TryShowRating(bool newGame)
{
    if (!RatingPanel::IsShouldShowPanel(0))
        return;
    const int played = LogicCtrl::Instance().PlayedCount();
    // Two separate occasions: a new board on login day 1 with a played count of exactly 2, or the
    // end of a round from login day 2 on with a count of 0. A new board on day 2 therefore shows
    // nothing.
    const bool show = newGame ? PropCtrl::State().s_LoginDays == 1 && played == 2
                              : PropCtrl::State().s_LoginDays >= 2 && played == 0;
    if (!show)
        return;
    Activate(ratingPanel);
    PropCtrl::OnShowRatingPanel();
}

void MainMenu::ShowOpenAni()
{
    if (auto* ani = GetComponent<engine::Animator>())
    {
        // Enabled and reset before playing, so the clip does not carry on from the state an
        // earlier one left. `ShowCloseAni` follows the same order.
        ani->SetEnabled(true);
        ani->ResetState();
        ani->Play("MainMenu");
    }
}

void MainMenu::ShowCloseAni()
{
    if (auto* ani = GetComponent<engine::Animator>())
    {
        ani->SetEnabled(true);
        ani->ResetState();
        ani->Play("MainMenu2");
    }
}

void MainMenu::AddGold()
{
    LogicCtrl& logic = LogicCtrl::Instance();
    // Paid through `LogicCtrl`, where `GoldCounter` notices the new amount in its next
    // `LateUpdate`.
    logic.AddGold(RandomGenerator::Shared().Range(1000, 1500));
}

void MainMenu::FastCompose()
{
    if (GameCtrl* ctrl = GameCtrl::InstanceIfAny())
        if (LevelCtrl* level = ctrl->CurLevelCtrl())
            level->ThrowMaxBox();
}

void MainMenu::FastFailed()
{
    // The accessor returns a reference to a shared flag, so this flips it for all boxes: one call
    // turns it on, the next turns it off again.
    BoxObj::IsForceEnd() = !BoxObj::IsForceEnd();
}

void MainMenu::RefreshDays()
{
    PropCtrl::ForceRefreshDay();
}

void MainMenu::RemapReferences(engine::ReferenceMap& map)
{
    // A handle member that is not listed here is left out of the remapping.
    map.Remap(uiCamera);
    map.Remap(settingPanel);
    map.Remap(ratingPanel);
    map.Remap(congratulationPanel);
    map.Remap(respawnPanel);
    map.Remap(gameWinPanel);
    map.Remap(skinPanel);
    map.Remap(priceInfoPanel);
    map.Remap(newSkinPanel);
    map.Remap(deadLine);
    map.Remap(scoreText);
    map.Remap(settingBtn);
    map.Remap(skinBtn);
    map.Remap(priceInfoBtn);
    map.Remap(levelEvents);
}

} // namespace game
