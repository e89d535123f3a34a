/** @file
 * `BoxObj`: one fruit. A scene object with a 2D rigid body, a circle collider on a child, a
 * sprite showing the equipped skin's picture for its level, a falling trail and a model child
 * that the pop animation scales. Two touching fruits of one level merge into the next level.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/math_types.h"
#include "engine/physics/contact_listener_2d.h"
#include "game/box_data.h"
#include "game/game_types.h"

#include <memory>
#include <string>

namespace engine
{
class Animator;
class CircleCollider2D;
class RigidBody2D;
class SpriteRenderer;
class TrailRenderer;
} // namespace engine

namespace game
{

class LevelCtrl;

class BoxObj : public engine::Component, public engine::ContactListener2D
{
public:
    /// While the running game's switch is set, no fruit merges (a test control of the menu
    /// flips it); the switch lives in the game session.
    static bool& IsForceEnd();

    BoxObj();
    /// A clone keeps the template's settings and gets a record of its own.
    BoxObj(const BoxObj& other);

    // Set in the fruit template.
    engine::Handle<engine::SceneObject> modelObj;
    engine::Handle<engine::SceneObject> otherObj;
    engine::Handle<engine::SceneObject> centerOfMassTrans;
    engine::Handle<engine::Animator> appearAni;
    engine::Handle<engine::TrailRenderer> trailObj;
    engine::Handle<engine::SceneObject> colliderObj;
    engine::Vec3 baseModelScale = engine::Vec3::One();
    engine::Vec3 baseModelRotation;

    int CurrentLevel() const { return _currentLevel; }
    /// Sets the level: the name, the size and the picture follow.
    void SetCurrentLevel(int level);
    BoxState CurrentState() const { return _currentState; }
    void SetCurrentState(BoxState state);
    void UpdateState();

    engine::SpriteRenderer* SpriteRenderer();
    engine::RigidBody2D* RigidBody() const;
    float GetScale() const;
    void CreateBox();
    void OnDropBoxBoj();
    void UpdateTrail();
    void HideTrailObj();
    void AddSaveData();
    void UpdateSaveData();
    void RemoveSaveData();
    float GetHalfWidthX();
    float GetHalfHeightY();
    bool IsCanMerger() const;
    static int GetNextLevel(const BoxObj& moveBox, const BoxObj& staticBox);
    /// Starts the merge with `otherBox`: both fruits stop merging, the one that moves is chosen,
    /// and the level runs the rest (`LevelCtrl::IMergerAni`, which makes the new fruit).
    void OnBeginMerger(BoxObj& otherBox);
    void ClearPhysics();
    void WakeUpBoxRigid();
    void EnablePhysics();
    void DisablePhysics();

    bool isNewObj() const { return _isNewObj; }
    bool isDropBoxObj() const { return _isDropBoxObj; }

    /// The level that made this fruit (set by `LevelCtrl::InstantiateNewBoxObj`); merges run
    /// on it and ask it whether the game is on.
    void SetLevel(LevelCtrl& level);
    LevelCtrl* Level() const;

    const std::shared_ptr<BoxData>& SaveData() const { return _saveData; }
    void SetSaveData(std::shared_ptr<BoxData> data) { _saveData = std::move(data); }

    /// The pop animation of a merged fruit.
    engine::Routine IRotation();

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
    void Update(float dt) override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionStay2D(const engine::Collision2D& collision) override;

private:
    void HandleContact(const engine::Collision2D& collision);
    void CloseDropBall() { _isDropBoxObj = false; }
    void CloseNewObj() { _isNewObj = false; }
    void FindParts();

    bool _playSound = false;
    int _currentLevel = 0;
    BoxState _currentState = BoxState::Create;
    engine::Handle<engine::SpriteRenderer> _spriteRenderer;
    engine::Handle<engine::RigidBody2D> _rigidbody2D;
    engine::Handle<engine::CircleCollider2D> _circleCollider2D;
    std::shared_ptr<BoxData> _saveData = std::make_shared<BoxData>();
    engine::Handle<LevelCtrl> _level;
    bool _isNewObj = false;
    bool _isDropBoxObj = false;
};

/// A new random GUID in its 36-character text form (lower-case hexadecimal, 8-4-4-4-12).
std::string NewGuid();

} // namespace game
