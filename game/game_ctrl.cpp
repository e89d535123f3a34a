#include "game/game_ctrl.h"

#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/game_session.h"
#include "game/level_ctrl.h"
#include "game/level_events.h"
#include "game/logic_ctrl.h"
#include "game/save_manager.h"

#include <stdexcept>

namespace game
{

void GameCtrl::Awake()
{
    // Only the clone is switched on in `Start`, so the template and the running level are not
    // active side by side.
    if (LevelCtrl* tmpl = cloneLevelObj.Get())
        tmpl->GetObject().SetActive(false);
    sInstance = this;
}

void GameCtrl::Start()
{
    LevelCtrl* tmpl = cloneLevelObj.Get();
    if (!tmpl)
        return;
    LevelCtrl& level = engine::Instantiate(*tmpl, tmpl->GetObject().Parent());
    engine::SceneObject& obj = level.GetObject();
    obj.GetTransform().SetLocalPosition({0, 0, 0});
    obj.GetTransform().SetLocalScale(engine::Vec3::One());
    obj.SetActive(true);
    _curLevelCtrl = level;
    if (_session)
        level.SetSession(*_session);
    level.BeginGame();
    LoadSaveData();
}

void GameCtrl::LoadSaveData()
{
    LevelCtrl* level = CurLevelCtrl();
    if (!level)
        return;
    level->LoadSaveBoxData();
    bool loaded = false;
    if (SaveManager* save = saveManager.Get())
    {
        engine::Handle<LevelCtrl> h(level);
        loaded = save->LoadSavedBoxData(
            [h](const std::shared_ptr<BoxData>& data)
            {
                LevelCtrl* l = h.Get();
                return l && l->LoadSaveBox(data);
            });
    }
    // A new game without a saved board may offer the rating (the menu decides).
    if (LevelEvents* events = levelEvents.Get())
    {
        LevelEvent event;
        event.kind = LevelEventKind::BoardLoaded;
        event.restored = loaded;
        events->Publish(event);
    }
}

void GameCtrl::GameOver()
{
    // The level announces it; the menu opens the revive offer.
    if (LevelCtrl* level = CurLevelCtrl())
        level->GameOver();
}

void GameCtrl::ReviveGame()
{
    if (LevelCtrl* level = CurLevelCtrl())
        level->ReviveGame();
}

void GameCtrl::GameWin()
{
    if (!_session || !_session->logic)
        throw std::logic_error("GameCtrl.GameWin: the game has no session with LogicCtrl");
    LogicCtrl& logic = *_session->logic;
    // Heard at once, before the board and the score are cleared: the result panel shows the
    // round's score and the rating offer counts the games played before this one.
    if (LevelEvents* events = levelEvents.Get())
    {
        LevelEvent event;
        event.kind = LevelEventKind::RoundEnded;
        event.score = logic.CurrentScore();
        events->Publish(event);
    }
    if (SaveManager* save = saveManager.Get())
        save->ClearAllBoxData();
    logic.SetCurrentScore(0);
    logic.SetPlayedCount(logic.PlayedCount() + 1);
}

void GameCtrl::RestartGame()
{
    engine::SceneManager::LoadScene(SCENE_NAME);
}

void GameCtrl::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(cloneLevelObj);
    map.Remap(saveManager);
    map.Remap(levelEvents);
}

} // namespace game
