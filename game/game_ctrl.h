/** @file
 * `GameCtrl`: runs the game inside one load of the scene. It clones the level template into
 * the running level, restores the saved board, and carries out game over, the end of a game,
 * revive and restart (a restart reloads the scene). It holds the game session the boot made
 * (set by the scene's builder) and hands it to the running level.
 */
#pragma once

#include "engine/core/component.h"

#include <stdexcept>

namespace game
{

class GameSession;
class LevelCtrl;
class LevelEvents;
class SaveManager;

class GameCtrl : public engine::Component
{
public:
    static constexpr const char* SCENE_NAME = "MyScene";
    static inline engine::Handle<GameCtrl> sInstance;
    /// The running scene's `GameCtrl` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static GameCtrl& Instance()
    {
        if (GameCtrl* found = sInstance.Get())
            return *found;
        throw std::logic_error("GameCtrl: the running scene has none");
    }
    /// The running scene's `GameCtrl`, or nullptr when the scene has none.
    static GameCtrl* InstanceIfAny() { return sInstance.Get(); }

    /// The level template placed in the scene; switched off at creation, never run itself.
    engine::Handle<LevelCtrl> cloneLevelObj;
    engine::Handle<SaveManager> saveManager;
    /// Where the start and the end of a game are announced (the level's announcements).
    engine::Handle<LevelEvents> levelEvents;

    LevelCtrl* CurLevelCtrl() const { return _curLevelCtrl.Get(); }

    /// The running game's session (owned by the boot; it outlives the scene).
    void SetSession(GameSession& session) { _session = &session; }
    GameSession* Session() const { return _session; }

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
    GameSession* _session = nullptr;
};

} // namespace game
