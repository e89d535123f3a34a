/** @file
 * `GameCtrl`: runs the game inside one load of the scene. It clones the level template into
 * the running level, restores the saved board, and carries out game over, the end of a game,
 * revive and restart (a restart reloads the scene).
 */
#pragma once

#include "engine/core/component.h"

namespace game
{

class LevelCtrl;
class LevelEvents;
class SaveManager;

class GameCtrl : public engine::Component
{
public:
    static constexpr const char* SCENE_NAME = "MyScene";
    static inline engine::Handle<GameCtrl> sInstance;

    /// The level template placed in the scene; switched off at creation, never run itself.
    engine::Handle<LevelCtrl> cloneLevelObj;
    engine::Handle<SaveManager> saveManager;
    /// Where the start and the end of a game are announced (the level's announcements).
    engine::Handle<LevelEvents> levelEvents;

    LevelCtrl* CurLevelCtrl() const { return _curLevelCtrl.Get(); }

    void GameOver();
    void ReviveGame();
    void GameWin();
    void RestartGame();
    void LoadSaveData();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Handle<LevelCtrl> _curLevelCtrl;
};

} // namespace game
