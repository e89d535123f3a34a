/** @file
 * `LevelCtrl`: one game on the board. It owns the fruits in play, keeps a fruit waiting in
 * the launcher, refills it once the board has settled, drops it when the player lets go,
 * runs merges, restores a saved board and carries out game over and revive. It announces
 * what it did (drops, merges, game over, revive) through `LevelEvents` at the end of each of
 * these steps; the score, reports, merge effects and panels follow from their listeners. The
 * running level is a clone of the level template, made at every scene load.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"
#include "game/box_data.h"
#include "game/game_types.h"
#include "game/level_events.h"
#include "game/save_manager.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game
{

class BoxObj;
class BoxClickArea;
class CheckFail;

class LevelCtrl : public engine::Component
{
public:
    LevelCtrl();

    // Set in the level template.
    engine::Handle<engine::SceneObject> boxRoot;
    engine::Handle<engine::SceneObject> startPos;
    engine::Handle<BoxClickArea> clickArea;
    engine::Handle<CheckFail> checkFailCtrl;
    /// Where this level announces what happened (outside the template: every clone uses it).
    engine::Handle<LevelEvents> levelEvents;

    /// The fruits in play, in the order they entered play (not the launcher fruit).
    std::vector<engine::Handle<BoxObj>> LevelBoxList;

    BoxObj* CurrentThrowBoxObj() const;
    game::LevelState LevelState() const { return _levelState; }

    void BeginGame();
    void DelayBeginGame();
    bool IsInGame() const { return _levelState == LevelState::InGame; }
    void ThrowNewBox();
    void ThrowMaxBox();
    void DropNewBox();
    BoxObj* InstantiateNewBoxObj(int level);
    void ChangeThrowObjLayer(int layer);
    void AddNewBox(BoxObj& boxObj);
    void RemoveBox(BoxObj& boxObj);
    bool IsHasBoxWork() const;
    void AddBoomForce(engine::Vec3 boomPos, int comboCount, const BoxObj* createObj);
    /// Makes the merged fruit of `level` at `initPos` (local under `boxRoot`), popping and in
    /// the saved board at once, and announces the merge.
    BoxObj* MergerNewBox(engine::Vec3 initPos, int level);
    void LoadSaveBoxData();
    /// Rebuilds one saved fruit, held still until `ActiveSaveBox`; false (with a warning) for
    /// a record no fruit can have: a level outside 0..10, a number that is not finite, a
    /// place far outside the box.
    bool LoadSaveBox(const std::shared_ptr<BoxData>& data);
    void ActiveSaveBox();
    void GameOver();
    void ReviveGame();

    /// The merge of two fruits: `moving` slides onto `staying`, then both make way for a fruit
    /// of the next level. Runs on the level, so it goes on when either fruit is destroyed.
    engine::Routine IMergerAni(engine::Handle<BoxObj> moving, engine::Handle<BoxObj> staying);

    /// The saved board set aside while the revive offer is open.
    const std::optional<BoxDataDict>& TempBoxData() const { return _tempBoxData; }

    void RemapReferences(engine::ReferenceMap& map) override;

private:
    engine::Routine ICheckWorking();
    /// Puts a new fruit of `level` into the launcher, held still, and hands it to the input.
    void FillLauncher(int level);
    /// Tells the listeners what happened, with the fruit's level and place where it has one
    /// (inside a `LevelEvents::Step`, at the step's end).
    void Announce(LevelEventKind kind, BoxObj* box = nullptr);

    bool _isBallDropped = false;
    bool _canThrowBall = true;
    std::optional<BoxDataDict> _tempBoxData;
    engine::Handle<BoxObj> _currentThrowBoxObj;
    game::LevelState _levelState = LevelState::InGame;
};

} // namespace game
