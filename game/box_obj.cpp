/*
 * Carries one fruit from creation through its drop, its contacts and its merge. State changes made
 * with SetCurrentState end in UpdateState, which picks the body type, so a held fruit stays
 * kinematic and a dropped one falls. Contacts pass through HandleContact, which pairs two equal
 * fruits and hands them to a routine run by the level. Dropping also schedules the call that gives
 * the save record its id, and from then on each Update copies the fruit's pose into that record.
 * SetLevel has to come before SetCurrentLevel, because the size comes from tables reached through
 * the level.
 */
#include "game/box_obj.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/circle_collider_2d.h"
#include "engine/physics/rigid_body_2d.h"
#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/sched/time.h"
#include "foundation/log.h"
#include "game/audio_mgr.h"
#include "game/game_session.h"
#include "game/level_ctrl.h"
#include "game/logic_ctrl.h"
#include "game/move_config.h"
#include "game/normal_res_ctrl.h"
#include "game/save_manager.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

using namespace foundation;

namespace game
{

using engine::Handle;

std::string NewGuid()
{
    // Record ids must differ between runs, also runs with the same game seed: a restored
    // board keeps its ids, and a repeated id would drop a record.
    static std::random_device device;
    // The clock is mixed in with two device draws, so the seed still differs between runs where
    // random_device yields a repeatable sequence.
    static std::mt19937_64 rng(
        (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::uint64_t hi = rng();
    const std::uint64_t lo = rng();
    // 32 hexadecimal digits, 4 dashes and the terminating null.
    char text[37];
    // The third group keeps 12 random bits under a fixed 4, so low bits 0abc print as 4abc. The
    // fourth group forces its top two bits to binary 10 and so begins with 8, 9, a or b. These are
    // the version and variant marks of a random GUID.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>((hi & 0x0FFF) | 0x4000),
                  static_cast<unsigned>(((lo >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return text;
}

// Returns a reference into the session, so callers can flip the switch through it. IsCanMerger
// reads the same field through its level instead and simply refuses when there is no session.
bool& BoxObj::IsForceEnd()
{
    return GameSession::Require("BoxObj").IsForceEnd;
}

BoxObj::BoxObj()
{
    // The names must match the strings given to Invoke in OnDropBoxBoj.
    RegisterMethod("CloseDropBall", &BoxObj::CloseDropBall);
    RegisterMethod("AddSaveData", &BoxObj::AddSaveData);
    RegisterMethod("CloseNewObj", &BoxObj::CloseNewObj);
}

// Members left out of the list take their defaults: a fresh record with an empty id, no level,
// cleared flags and empty part handles. The public handles still name the template's parts until
// RemapReferences runs.
BoxObj::BoxObj(const BoxObj& other)
    : engine::Component(other), engine::ContactListener2D(other), modelObj(other.modelObj),
      otherObj(other.otherObj), centerOfMassTrans(other.centerOfMassTrans), appearAni(other.appearAni),
      trailObj(other.trailObj), colliderObj(other.colliderObj), baseModelScale(other.baseModelScale),
      baseModelRotation(other.baseModelRotation), _currentLevel(other._currentLevel),
      _currentState(other._currentState)
{
}

void BoxObj::RemapReferences(engine::ReferenceMap& map)
{
    // Only the copied handles need this; the private part handles start empty in a clone and are
    // filled again by its own lookups.
    map.Remap(modelObj);
    map.Remap(otherObj);
    map.Remap(centerOfMassTrans);
    map.Remap(appearAni);
    map.Remap(trailObj);
    map.Remap(colliderObj);
}

void BoxObj::FindParts()
{
    _rigidbody2D = GetComponent<engine::RigidBody2D>();
    _circleCollider2D = GetObject().GetComponentInChildren<engine::CircleCollider2D>(true);
}

// FindParts has to run first, as it fills the body handle used here. Without a marker object the
// body keeps its own centre of mass.
void BoxObj::Awake()
{
    FindParts();
    if (engine::SceneObject* com = centerOfMassTrans.Get())
        if (engine::RigidBody2D* body = _rigidbody2D.Get())
            body->SetCenterOfMass(com->GetTransform().LocalPosition().xy());
}

void BoxObj::Update(float)
{
    // An empty id means the fruit is not yet on the saved board; AddSaveData sets it and so starts
    // the copying.
    if (_saveData && !_saveData->id.empty())
        UpdateSaveData();
}

engine::SpriteRenderer* BoxObj::SpriteRenderer()
{
    // Looked up on first use rather than in Awake, so the sprite can be asked for at any time; the
    // result is kept.
    if (!_spriteRenderer)
        _spriteRenderer = GetObject().GetComponentInChildren<engine::SpriteRenderer>(true);
    return _spriteRenderer.Get();
}

engine::RigidBody2D* BoxObj::RigidBody() const
{
    return _rigidbody2D.Get();
}

void BoxObj::SetCurrentLevel(int level)
{
    // Stored first because GetScale below reads it. A table scale of 15 gives a local scale of 1,
    // and 30 gives 2. Without a started level GetScale throws, after the level and name have
    // already changed.
    _currentLevel = level;
    GetObject().SetName("boxObj_" + std::to_string(level));
    // The camera shows the same play field at every screen size (narrower screens draw all of
    // it smaller), so a fruit keeps its size in world units: on a 720-pixel screen it is
    // 720 / 1080 of its pixels at 1080, as the walls are, and plays the same game.
    GetTransform().SetLocalScale(engine::Vec3::One() * (GetScale() / 15.0f));
    if (LevelCtrl* owner = Level())
        if (NormalResCtrl* res = owner->resCtrl.Get())
            res->ChangeBox(*this, level);
}

void BoxObj::SetCurrentState(BoxState state)
{
    _currentState = state;
    UpdateState();
}

void BoxObj::UpdateState()
{
    engine::RigidBody2D* body = _rigidbody2D.Get();
    if (!body)
        return;
    // Merge is deliberately absent: a merging fruit keeps the body type it had.
    if (_currentState == BoxState::Normal)
        body->SetBodyType(engine::RigidBodyType2D::Dynamic);
    else if (_currentState == BoxState::Create)
        body->SetBodyType(engine::RigidBodyType2D::Kinematic);
}

// Throws instead of returning a default, since a fruit with a made-up size would play wrongly.
LogicCtrl& BoxObj::Tables() const
{
    const LevelCtrl* level = Level();
    LogicCtrl* logic = level ? level->Logic() : nullptr;
    if (!logic)
        throw std::logic_error("BoxObj: a fruit outside a started level has no fruit tables");
    return *logic;
}

float BoxObj::GetScale() const
{
    return Tables().GetFruitScale(_currentLevel);
}

void BoxObj::CreateBox()
{
    SetCurrentState(BoxState::Create);
    HideTrailObj();
    if (engine::Animator* ani = appearAni.Get())
        ani->SetEnabled(true);
}

void BoxObj::OnDropBoxBoj()
{
    // The state is set before UpdateState, which turns the body dynamic so that it falls.
    _currentState = BoxState::Normal;
    _isDropBoxObj = true;
    UpdateState();
    GetObject().SetName("boxObj_" + std::to_string(_currentLevel));
    UpdateTrail();
    _isNewObj = true;
    const LevelCtrl* level = Level();
    if (AudioMgr* audio = level ? level->audioMgr.Get() : nullptr)
        audio->PlaySound("fuse");
    else
        Log::printc("no sound");
    // Three marks end at different times. The save id comes first, at 0.5. At 1.0 the fruit stops
    // counting as dropping, and until then the fail line ignores it. At 3.0 it stops being new,
    // and until then it is preferred as the moving fruit in a merge.
    Invoke("CloseDropBall", 1.0);
    Invoke("AddSaveData", 0.5);
    Invoke("CloseNewObj", 3.0);
}

void BoxObj::UpdateTrail()
{
    engine::TrailRenderer* trail = trailObj.Get();
    if (!trail)
        return;
    trail->GetObject().SetActive(true);
    // Old points are dropped before emitting starts, so no streak is drawn from where the trail
    // was last used.
    trail->Clear();
    trail->SetEmitting(true);
    engine::Color c = engine::Color::White();
    if (const LevelCtrl* level = Level())
        if (NormalResCtrl* res = level->resCtrl.Get())
            c = res->GetDegreeColor(_currentLevel);
    // The trail fades from opaque to clear in the fruit's colour, or in white when no resource
    // controller is found.
    trail->SetStartColor({c.r, c.g, c.b, 1.0f});
    trail->SetEndColor({c.r, c.g, c.b, 0.0f});
    // The width follows the fruit's scale, so the level must be set before the trail is prepared.
    const float width = GetTransform().LocalScale().x;
    trail->SetStartWidth(width);
    trail->SetEndWidth(width);
}

void BoxObj::HideTrailObj()
{
    if (engine::TrailRenderer* trail = trailObj.Get())
    {
        trail->Clear();
        trail->GetObject().SetActive(false);
    }
}

void BoxObj::AddSaveData()
{
    // The id and the pose are both in place before the record reaches the store, so it never
    // receives a half-filled one from here. Calling this again would give the same record a new
    // id.
    _saveData->id = NewGuid();
    UpdateSaveData();
    const LevelCtrl* level = Level();
    if (SaveManager* save = level ? level->saveManager.Get() : nullptr)
        save->AddBoxData(_saveData);
}

void BoxObj::UpdateSaveData()
{
    const engine::Transform& t = GetTransform();
    const engine::Vec3 p = t.LocalPosition();
    const engine::Quat q = t.LocalRotation();
    // Fields are written into the existing record, not into a new one, so whoever shares the
    // pointer sees the new pose.
    _saveData->level = _currentLevel;
    _saveData->posX = p.x;
    _saveData->posY = p.y;
    _saveData->posZ = p.z;
    _saveData->rotX = q.x;
    _saveData->rotY = q.y;
    _saveData->rotZ = q.z;
    _saveData->rotW = q.w;
}

void BoxObj::RemoveSaveData()
{
    const LevelCtrl* level = Level();
    if (SaveManager* save = level ? level->saveManager.Get() : nullptr)
        save->RemoveBoxData(_saveData);
}

float BoxObj::GetHalfWidthX()
{
    engine::SpriteRenderer* sprite = SpriteRenderer();
    return sprite ? sprite->Bounds().width * 0.5f : 0.0f;
}

// With no sprite this is 0, and the fail line then measures the fruit from its centre.
float BoxObj::GetHalfHeightY()
{
    engine::SpriteRenderer* sprite = SpriteRenderer();
    return sprite ? sprite->Bounds().height * 0.5f : 0.0f;
}

bool BoxObj::IsCanMerger() const
{
    const LevelCtrl* level = Level();
    const GameSession* session = level ? level->Session() : nullptr;
    // A fruit at MAX_LEVEL is refused because no level follows it. Requiring Normal keeps out held
    // fruits and those already merging.
    if (!session || session->IsForceEnd || _currentLevel > MAX_LEVEL - 1 || _currentState != BoxState::Normal)
        return false;
    return level->IsInGame();
}

void BoxObj::SetLevel(LevelCtrl& level)
{
    _level = &level;
}

LevelCtrl* BoxObj::Level() const
{
    return _level.Get();
}

int BoxObj::GetNextLevel(const BoxObj& /*moveBox*/, const BoxObj& staticBox)
{
    // Both fruits have the same level when they come from HandleContact, so two of level 3 give 4.
    return staticBox._currentLevel + 1;
}

void BoxObj::OnCollisionEnter2D(const engine::Collision2D& collision)
{
    HandleContact(collision);
}

// Needed besides the enter event: two fruits may already be touching when one of them becomes able
// to merge.
void BoxObj::OnCollisionStay2D(const engine::Collision2D& collision)
{
    HandleContact(collision);
}

void BoxObj::HandleContact(const engine::Collision2D& collision)
{
    _playSound = true;
    if (!IsCanMerger())
        return;
    engine::SceneObject* other = collision.GetObject();
    if (!other || !other->CompareTag("Box"))
        return;
    BoxObj* otherBox = other->GetComponent<BoxObj>();
    // Both sides must be able to merge. Once a pair is taken, both are in the Merge state, so a
    // second report of the same contact, or a third fruit touching them, stops at these checks.
    if (!otherBox || otherBox == this || otherBox->_currentLevel != _currentLevel || !otherBox->IsCanMerger())
        return;
    OnBeginMerger(*otherBox);
}

void BoxObj::OnBeginMerger(BoxObj& otherBox)
{
    Log::printc("OnBeginMerger : " + otherBox.GetObject().Name() + "/" + GetObject().Name());
    engine::RigidBody2D* myBody = _rigidbody2D.Get();
    engine::RigidBody2D* otherBody = otherBox._rigidbody2D.Get();
    const float mySpeed = myBody ? myBody->Velocity().Length() : 0.0f;
    const float otherSpeed = otherBody ? otherBody->Velocity().Length() : 0.0f;
    SetCurrentState(BoxState::Merge);
    otherBox.SetCurrentState(BoxState::Merge);

    BoxObj* moving;
    BoxObj* staying;
    // A new fruit moves towards a settled one; if both are new, this one moves. Otherwise the
    // faster moves: speeds 2.0 and 0.5 move this fruit, while equal speeds move the other.
    if (_isNewObj)
        moving = this, staying = &otherBox;
    else if (otherBox._isNewObj)
        moving = &otherBox, staying = this;
    else if (mySpeed > otherSpeed)
        moving = this, staying = &otherBox;
    else
        moving = &otherBox, staying = this;

    // Handles are passed because the routine runs over several frames, in which a fruit may be
    // destroyed.
    if (LevelCtrl* level = Level())
        level->StartRoutine(level->IMergerAni(Handle<BoxObj>(moving), Handle<BoxObj>(staying)));
}

engine::Routine BoxObj::IRotation()
{
    const LevelCtrl* level = Level();
    MoveConfig* config = level ? level->moveConfig.Get() : nullptr;
    const ScaleCurve curve = config ? config->scaleCurves : ScaleCurve{};
    // A missing or non-positive duration becomes 0.2, which also keeps the divisions by T valid.
    const float T = config && config->rotationT > 0.0f ? config->rotationT : 0.2f;
    // Marks the fruit as new while it pops, so a merge in that time picks it as the moving one.
    _isNewObj = true;
    float elapsed = 0.0f;
    bool activated = false;
    for (;;)
    {
        if (engine::SceneObject* model = modelObj.Get())
            model->GetTransform().SetLocalScale(engine::Vec3::One() * curve.Evaluate(elapsed / T));
        co_await engine::NextFrame();
        elapsed += engine::Time::DeltaTime();
        // The fruit joins the physics before the pop ends: with T at 0.2 this happens once elapsed
        // reaches 0.132.
        if (elapsed / T >= 0.66f)
        {
            if (!activated)
            {
                activated = true;
                SetCurrentState(BoxState::Normal);
                WakeUpBoxRigid();
            }
            else if (_currentState == BoxState::Merge)
            {
                // The fruit was paired during the pop. Leaving here skips the block below, which
                // would set it back to Normal and let it merge a second time.
                break;
            }
        }
        if (elapsed >= T)
        {
            SetCurrentState(BoxState::Normal);
            WakeUpBoxRigid();
            break;
        }
        co_await engine::NextFrame();
    }
    // Reached from both exits, so an interrupted pop also ends at the template's scale and
    // rotation and not at a value from the curve.
    if (engine::SceneObject* model = modelObj.Get())
    {
        model->GetTransform().SetLocalEulerAngles(baseModelRotation);
        model->GetTransform().SetLocalScale(baseModelScale);
    }
    _isNewObj = false;
}

// Removes the body and the collider object for good, while DisablePhysics only switches the
// collider off and EnablePhysics can undo it.
void BoxObj::ClearPhysics()
{
    if (engine::RigidBody2D* body = _rigidbody2D.Get())
        engine::DestroyImmediate(body);
    if (engine::SceneObject* collider = colliderObj.Get())
        engine::DestroyImmediate(collider);
}

void BoxObj::WakeUpBoxRigid()
{
    // A sleeping body would not start to move just because its state changed.
    if (engine::RigidBody2D* body = _rigidbody2D.Get())
        body->WakeUp();
}

void BoxObj::EnablePhysics()
{
    if (engine::CircleCollider2D* c = _circleCollider2D.Get())
        c->SetEnabled(true);
}

void BoxObj::DisablePhysics()
{
    if (engine::CircleCollider2D* c = _circleCollider2D.Get())
        c->SetEnabled(false);
}

} // namespace game
