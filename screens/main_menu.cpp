#include "screens/main_menu.h"

#include "economy/prop_ctrl.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/rect_transform.h"
#include "engine/gui/rect_transform_utility.h"
#include "engine/gui/text.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "foundation/random_generator.h"
#include "game/audio_mgr.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"

namespace game
{

void MainMenu::Awake()
{
    sInstance = this;
    // The score display follows every change of the current score.
    engine::Handle<MainMenu> self(this);
    LogicCtrl::Instance().SetScoreChangedHook([self](int score) {
        if (MainMenu* menu = self.Get())
            menu->ShowScore(score);
    });
}

void MainMenu::OnDestroy()
{
    if (LogicCtrl* logic = LogicCtrl::sInstance())
        logic->SetScoreChangedHook({});
}

void MainMenu::Start()
{
    engine::Handle<MainMenu> self(this);
    auto wire = [&](engine::Button* button, void (MainMenu::*open)()) {
        if (!button)
            return;
        button->onClick.AddListener([self, open] {
            if (MainMenu* menu = self.Get())
                (menu->*open)();
        });
        button->onClick.AddListener([] { AudioMgr::NormalButtonClick(); });
    };
    wire(settingBtn.Get(), &MainMenu::OpenSettingPanel);
    wire(priceInfoBtn.Get(), &MainMenu::OpenPriceInfoPanel);
    wire(skinBtn.Get(), &MainMenu::OpenSkinPanel);
    CloseDeadLine();
    UpdateUI();
}

bool MainMenu::CanClick() const
{
    GameCtrl* ctrl = GameCtrl::sInstance.Get();
    LevelCtrl* level = ctrl ? ctrl->CurLevelCtrl() : nullptr;
    BoxClickArea* area = level ? level->clickArea.Get() : nullptr;
    return !(area && area->IsMoving());
}

void MainMenu::UpdateUI()
{
    ShowScore(LogicCtrl::Instance().CurrentScore());
}

void MainMenu::ShowScore(int score)
{
    if (engine::Text* text = scoreText.Get())
        text->SetText(std::to_string(score));
}

void MainMenu::MoveWarningLines(engine::Vec3 p)
{
    engine::Animator* line = deadLine.Get();
    if (!line)
        return;
    auto* rect = dynamic_cast<engine::RectTransform*>(&line->GetTransform());
    engine::RectTransform* parent = rect ? rect->ParentRect() : nullptr;
    if (!parent)
        return;
    engine::Vec2 local;
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, {p.x, p.y}, uiCamera.Get(),
                                                                         local))
        return;
    const engine::Vec3 current = rect->LocalPosition();
    rect->SetLocalPosition({current.x, local.y, 0.0f});
}

void MainMenu::ShowDeadLine()
{
    engine::Animator* line = deadLine.Get();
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

// The panels arrive with the screens of their own; until then the HUD operations check what
// they must and open nothing.
void MainMenu::OpenSettingPanel()
{
    if (!CanClick())
        return;
}

void MainMenu::OpenSkinPanel()
{
    if (!CanClick())
        return;
}

void MainMenu::OpenPriceInfoPanel()
{
    if (!CanClick())
        return;
}

void MainMenu::OpenGameWinPanel(int /*currentScore*/) { AudioMgr::PlaySoundStatic("levelUp"); }

void MainMenu::OpenRespawnPanel() {}

void MainMenu::OpenLevelUpPanel(const std::shared_ptr<engine::Sprite>& /*sprite*/) {}

void MainMenu::OpenNewSkin(int /*skinType*/) {}

void MainMenu::TryShowRating(bool /*newGame*/) {}

void MainMenu::ShowOpenAni()
{
    if (auto* ani = GetComponent<engine::Animator>())
    {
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
    logic.SetCurrentGold(logic.CurrentGold() + RandomGenerator::Shared().Range(1000, 1500));
}

void MainMenu::FastCompose()
{
    if (GameCtrl* ctrl = GameCtrl::sInstance.Get())
        if (LevelCtrl* level = ctrl->CurLevelCtrl())
            level->ThrowMaxBox();
}

void MainMenu::FastFailed() { BoxObj::IsForceEnd = !BoxObj::IsForceEnd; }

void MainMenu::RefreshDays() { PropCtrl::ForceRefreshDay(); }

void MainMenu::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(uiCamera);
    map.Remap(deadLine);
    map.Remap(scoreText);
    map.Remap(settingBtn);
    map.Remap(skinBtn);
    map.Remap(priceInfoBtn);
}

} // namespace game
