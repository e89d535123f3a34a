/** @file
 * `MainMenu`: the game's heads-up display and the hub of its screens. It shows the current
 * score, carries the settings, skin and fruit-price buttons, shows and places the fail-line
 * warning, and opens the game's panels. It hears the level's events: game over opens the
 * revive offer, a merged fruit of level 7 or more asks for the congratulation panel, the end
 * of a round opens the result panel, and a new game or the end of one may offer the rating.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"
#include "game/level_events.h"

#include <memory>

namespace engine
{
class Animator;
class Button;
class Camera;
class Sprite;
class Text;
} // namespace engine

namespace game
{

class CongratulationPanel;
class GameWinPanel;
class NewSkinPanel;
class PriceInfoPanel;
class RatingPanel;
class RespawnPanel;
class SettingPanel;
class SkinPanel;

class MainMenu : public engine::Component
{
public:
    static inline engine::Handle<MainMenu> sInstance;

    engine::Handle<engine::Camera> uiCamera;
    engine::Handle<SettingPanel> settingPanel;
    engine::Handle<RatingPanel> ratingPanel;
    engine::Handle<CongratulationPanel> congratulationPanel;
    engine::Handle<RespawnPanel> respawnPanel;
    engine::Handle<GameWinPanel> gameWinPanel;
    engine::Handle<SkinPanel> skinPanel;
    engine::Handle<PriceInfoPanel> priceInfoPanel;
    engine::Handle<NewSkinPanel> newSkinPanel;
    /// The fail-line warning: a UI object whose animator has the state "Deadline".
    engine::Handle<engine::Animator> deadLine;
    engine::Handle<engine::Text> scoreText;
    engine::Handle<engine::Button> settingBtn;
    engine::Handle<engine::Button> skinBtn;
    engine::Handle<engine::Button> priceInfoBtn;
    /// The running level's announcements (set in the scene).
    engine::Handle<LevelEvents> levelEvents;

    /// False while the player drags a fruit in the launcher: the HUD buttons do nothing then.
    bool CanClick() const;

    void UpdateUI();
    /// Shows `score` on the HUD (not while the result panel shows the round's score).
    void ShowScore(int score);
    void MoveWarningLines(engine::Vec3 failScreenPoint);
    void ShowDeadLine();
    void CloseDeadLine();
    void OpenSettingPanel();
    void OpenSkinPanel();
    void OpenPriceInfoPanel();
    void OpenGameWinPanel(int currentScore);
    void OpenRespawnPanel();
    void OpenLevelUpPanel(const std::shared_ptr<engine::Sprite>& sprite);
    void OpenNewSkin(int skinType);
    void TryShowRating(bool newGame);
    void ShowOpenAni();
    void ShowCloseAni();
    void AddGold();
    void FastCompose();
    void FastFailed();
    /// A test control: a new day at once.
    void RefreshDays();
    void Adapt3DPosition() {}
    void AdaptTop() {}

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnLevelEvent(const LevelEvent& event);

    LevelEvents::Subscription _listening;
};

} // namespace game
