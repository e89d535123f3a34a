#include "game/level_ctrl.h"

#include "engine/core/debug_log.h"
#include "engine/core/layers.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body_2d.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "foundation/random_generator.h"
#include "game/audio_mgr.h"
#include "game/box_click_area.h"
#include "game/box_obj.h"
#include "game/check_fail.h"
#include "game/game_session.h"
#include "game/logic_ctrl.h"
#include "game/move_config.h"
#include "game/normal_res_ctrl.h"
#include "game/scene_layout.h"

#include <algorithm>
#include <cmath>

using namespace foundation;

namespace game
{
namespace
{
/// Metres from the fruit root beyond which a saved depth lies far outside the (flat) field.
constexpr float SAVED_PLACE_LIMIT = 50.0f;
/// Metres a saved fruit's centre may lie past the box's inner walls and floor, or above the
/// top of the screen: what the physics lets a resting fruit sink into them, and more.
constexpr float SAVED_FIELD_MARGIN = 0.5f;

/// Why a saved record cannot become a fruit, or null. One fruit with a place or rotation that
/// is not a finite number poisons the physics of every body it touches.
const char* SavedFruitProblem(const BoxData& data, const SceneLayout& field)
{
    if (data.level < 0 || data.level > MAX_LEVEL)
        return "level outside 0..10";
    const float place[] = {data.posX, data.posY, data.posZ};
    const float rotation[] = {data.rotX, data.rotY, data.rotZ, data.rotW};
    for (const float r : rotation)
        if (!std::isfinite(r))
            return "rotation not finite";
    for (const float p : place)
    {
        if (!std::isfinite(p))
            return "position not finite";
        if (std::abs(p) > SAVED_PLACE_LIMIT)
            return "position far outside the box";
    }
    // A fruit saved outside the field would fall for ever beside the box while it counts.
    if (std::abs(data.posX) > field.boxHalfWidth + SAVED_FIELD_MARGIN ||
        data.posY < field.floorY - SAVED_FIELD_MARGIN ||
        data.posY > field.cameraHalfHeight + SAVED_FIELD_MARGIN)
        return "position outside the field";
    return nullptr;
}
} // namespace

using engine::Handle;
using engine::SceneObject;
using engine::Vec3;

LevelCtrl::LevelCtrl()
{
    // `Invoke` finds these methods by name, so the strings must match those in `BeginGame` and
    // `LoadSaveBoxData`.
    RegisterMethod("DelayBeginGame", &LevelCtrl::DelayBeginGame);
    RegisterMethod("ActiveSaveBox", &LevelCtrl::ActiveSaveBox);
}

LogicCtrl* LevelCtrl::Logic() const
{
    return _session ? _session->logic.get() : nullptr;
}

BoxObj* LevelCtrl::CurrentThrowBoxObj() const
{
    return _currentThrowBoxObj.Get();
}

void LevelCtrl::BeginGame()
{
    // The routine and the delayed call both fill the launcher through `ThrowNewBox`, which returns
    // when a fruit is already waiting, so they cannot put two in it.
    StartRoutine(ICheckWorking());
    Invoke("DelayBeginGame", 1.0);
}

void LevelCtrl::DelayBeginGame()
{
    ThrowNewBox();
    if (CheckFail* fail = checkFailCtrl.Get())
        fail->OpenCheck();
    _levelState = LevelState::InGame;
}

engine::Routine LevelCtrl::ICheckWorking()
{
    co_await engine::WaitSeconds(0.5);
    for (;;)
    {
        if (!CurrentThrowBoxObj() && _levelState == LevelState::InGame)
        {
            if (_isBallDropped)
            {
                // Gives a dropped fruit a second before the next one appears. The level state may
                // change meanwhile, but `ThrowNewBox` tests it again.
                co_await engine::WaitSeconds(1.0);
                _isBallDropped = false;
            }
            // The drop flag is already cleared here, so while a fruit is busy the retries come
            // every 0.3 s without another full second of waiting.
            if (_canThrowBall && !IsHasBoxWork())
                ThrowNewBox();
        }
        co_await engine::WaitSeconds(0.3);
    }
}

BoxObj* LevelCtrl::InstantiateNewBoxObj(int level)
{
    NormalResCtrl* res = resCtrl.Get();
    SceneObject* root = boxRoot.Get();
    if (!res || !root)
    {
        engine::DebugLog::LogError("InstantiateNewBoxObj: the scene has no fruit templates or fruit root");
        return nullptr;
    }
    SceneObject* tmpl = res->GetBoxTemplate(level);
    if (!tmpl)
        return nullptr;
    SceneObject& clone = engine::Instantiate(*tmpl, root);
    clone.SetActive(true);
    BoxObj* box = clone.GetComponent<BoxObj>();
    if (box)
        box->SetLevel(*this);
    return box;
}

void LevelCtrl::ThrowNewBox()
{
    if (CurrentThrowBoxObj() || _levelState != LevelState::InGame)
        return;
    FillLauncher(RandomGenerator::Shared().Range(0, 4));
}

void LevelCtrl::ThrowMaxBox()
{
    // The waiting fruit is not in `LevelBoxList`, so destroying it is enough and `RemoveBox` is
    // not needed.
    if (BoxObj* old = CurrentThrowBoxObj())
        engine::Destroy(&old->GetObject());
    // `FillLauncher` sets the handle only when it gets a new fruit, so the old one is dropped here
    // in case it does not.
    _currentThrowBoxObj.Reset();
    FillLauncher(7);
}

void LevelCtrl::FillLauncher(int level)
{
    BoxObj* box = InstantiateNewBoxObj(level);
    if (!box)
        return;
    // Must be set before `ChangeThrowObjLayer` below, which acts on the fruit in this handle.
    _currentThrowBoxObj = box;
    if (SceneObject* start = startPos.Get())
        box->GetTransform().SetLocalPosition(start->GetTransform().LocalPosition());
    box->SetCurrentLevel(level);
    box->CreateBox();
    // The fruit hangs still in the launcher until `DropNewBox` switches its physics on again.
    box->DisablePhysics();
    box->GetObject().SetName("throw");
    ChangeThrowObjLayer(engine::Layers::NameToLayer("Throw"));
    if (BoxClickArea* area = clickArea.Get())
        area->SetCurClickObj(box, *this);
}

void LevelCtrl::DropNewBox()
{
    BoxObj* box = CurrentThrowBoxObj();
    // Once the game is over, the fruit still in the launcher stays there: dropped, it would
    // enter the board that game over has just cleared and come back at the next start.
    if (!box || !box->GetObject().ActiveSelf() || _levelState != LevelState::InGame)
        return;
    // The report ("merge_move") and the drop count go out when the drop is complete.
    const LevelEvents::Step step(levelEvents.Get());
    Announce(LevelEventKind::Dropped, box);
    _isBallDropped = true;
    box->OnDropBoxBoj();
    box->EnablePhysics();
    ChangeThrowObjLayer(engine::Layers::NameToLayer("BoxLayer"));
    AddNewBox(*box);
    _currentThrowBoxObj.Reset();
}

void LevelCtrl::ChangeThrowObjLayer(int layer)
{
    if (BoxObj* box = CurrentThrowBoxObj(); box && layer >= 0)
        box->GetObject().SetLayerRecursively(layer);
}

void LevelCtrl::AddNewBox(BoxObj& boxObj)
{
    LevelBoxList.emplace_back(&boxObj);
}

// Drops the saved record and the list entry but leaves the object alive; the callers destroy it
// afterwards. It changes `LevelBoxList`, so it must not be called from a range loop over that
// list.
void LevelCtrl::RemoveBox(BoxObj& boxObj)
{
    boxObj.RemoveSaveData();
    const Handle<BoxObj> h(&boxObj);
    std::erase(LevelBoxList, h);
}

bool LevelCtrl::IsHasBoxWork() const
{
    return std::any_of(LevelBoxList.begin(), LevelBoxList.end(),
                       [](const Handle<BoxObj>& h)
                       {
                           const BoxObj* box = h.Get();
                           return box && box->CurrentState() != BoxState::Normal;
                       });
}

void LevelCtrl::AddBoomForce(Vec3 boomPos, int comboCount, const BoxObj* createObj)
{
    MoveConfig* config = moveConfig.Get();
    if (!config || !config->isOpenBoom || config->boomForce.empty() || config->boomRadiu.empty())
        return;
    // Both lists are indexed with the same step; a step past either list does nothing.
    const int k = std::min(static_cast<int>(config->boomForce.size()) - 1, std::max(0, comboCount - 1));
    if (k >= static_cast<int>(config->boomRadiu.size()))
        return;
    const float force = config->boomForce[static_cast<std::size_t>(k)];
    const float radius = config->boomRadiu[static_cast<std::size_t>(k)];
    if (radius <= 0.0f)
        return;
    for (const Handle<BoxObj>& h : LevelBoxList)
    {
        BoxObj* box = h.Get();
        if (!box || box == createObj)
            continue;
        engine::RigidBody2D* body = box->RigidBody();
        if (!body)
            continue;
        Vec3 d = box->GetTransform().LocalPosition() - boomPos;
        d.z = 0.0f;
        const float dist = d.Length();
        if (dist < 0.05f)
            continue;
        const float t = std::max(0.0f, (radius - dist) / radius);
        const float strength = force * t * t;
        engine::Vec2 v = d.xy() / dist * strength;
        v.y = std::min(v.y, 10.0f);
        body->AddImpulse(v);
    }
}

BoxObj* LevelCtrl::MergerNewBox(Vec3 initPos, int level)
{
    // The merge sound and effect, the score and the congratulation panel follow the new fruit
    // once it is in play.
    const LevelEvents::Step step(levelEvents.Get());
    BoxObj* box = InstantiateNewBoxObj(level);
    if (!box)
        return nullptr;
    box->GetTransform().SetLocalPosition({initPos.x, initPos.y, 0.0f});
    box->SetCurrentLevel(level);
    box->SetCurrentState(BoxState::Rotation);
    box->StartRoutine(box->IRotation());
    box->AddSaveData();
    AddNewBox(*box);
    Announce(LevelEventKind::Merged, box);
    return box;
}

void LevelCtrl::Announce(LevelEventKind kind, BoxObj* box)
{
    LevelEvents* events = levelEvents.Get();
    if (!events)
        return;
    LevelEvent event;
    event.kind = kind;
    if (box)
    {
        event.box = box;
        event.level = box->CurrentLevel();
        event.place = box->GetTransform().LocalPosition();
    }
    events->Publish(event);
}

void LevelCtrl::LoadSaveBoxData()
{
    Invoke("ActiveSaveBox", 0.1);
}

bool LevelCtrl::LoadSaveBox(const std::shared_ptr<BoxData>& data)
{
    if (!data)
        return false;
    if (const char* problem = SavedFruitProblem(*data, SceneLayout::Load()))
    {
        engine::DebugLog::LogWarning("saved fruit " + data->id + " skipped: " + problem);
        return false;
    }
    BoxObj* box = InstantiateNewBoxObj(data->level);
    if (!box)
        return false;
    engine::Transform& t = box->GetTransform();
    t.SetLocalPosition({data->posX, data->posY, data->posZ});
    t.SetLocalRotation({data->rotX, data->rotY, data->rotZ, data->rotW});
    box->SetCurrentLevel(data->level);
    box->SetCurrentState(BoxState::Create);
    box->SetSaveData(data);
    AddNewBox(*box);
    return true;
}

// Acts on every live fruit in the list, whatever its state and whether or not it was restored.
void LevelCtrl::ActiveSaveBox()
{
    for (const Handle<BoxObj>& h : LevelBoxList)
        if (BoxObj* box = h.Get())
            box->SetCurrentState(BoxState::Normal);
}

void LevelCtrl::GameOver()
{
    // The revive offer opens once the board is set aside.
    const LevelEvents::Step step(levelEvents.Get());
    Announce(LevelEventKind::GameOver);
    _levelState = LevelState::GameOver;
    if (SaveManager* save = saveManager.Get())
    {
        _tempBoxData = save->CloneBoxData();
        save->ClearAllBoxData();
    }
}

void LevelCtrl::ReviveGame()
{
    const LevelEvents::Step step(levelEvents.Get());
    Announce(LevelEventKind::Revived);
    SaveManager* save = saveManager.Get();
    if (_tempBoxData && save)
        save->SavedBoxDict = std::move(*_tempBoxData);
    _tempBoxData.reset();

    engine::Camera* camera = engine::Camera::Main();
    const float halfHeight = static_cast<float>(engine::Screen::Height()) * 0.5f;
    for (int i = static_cast<int>(LevelBoxList.size()) - 1; i >= 0; --i)
    {
        BoxObj* box = LevelBoxList[static_cast<std::size_t>(i)].Get();
        if (!box)
            continue;
        const bool low = camera && camera->WorldToScreenPoint(box->GetTransform().Position()).y < halfHeight;
        if (box->CurrentLevel() >= 3 && low)
            continue;
        RemoveBox(*box); // erases entry i; the entries before it keep their places
        engine::Destroy(&box->GetObject());
    }

    // A merge or a delayed add that happened while the offer was open changed the live
    // fruits: rebuild the live map from the fruits in play that have a record id, and write.
    if (save)
    {
        save->SavedBoxDict.Clear();
        for (const Handle<BoxObj>& h : LevelBoxList)
            if (BoxObj* box = h.Get(); box && box->SaveData() && !box->SaveData()->id.empty())
                save->SavedBoxDict.Add(box->SaveData()->id, box->SaveData());
        save->SaveBoxData();
    }

    if (CheckFail* fail = checkFailCtrl.Get())
        fail->OpenCheck();
    _levelState = LevelState::InGame;
}

engine::Routine LevelCtrl::IMergerAni(Handle<BoxObj> moving, Handle<BoxObj> staying)
{
    BoxObj* m = moving.Get();
    BoxObj* s = staying.Get();
    if (!m || !s)
        co_return;
    const int nextLevel = BoxObj::GetNextLevel(*m, *s);
    m->ClearPhysics();

    // Slide the moving fruit onto the staying one: it arrives on the sixth frame.
    const Vec3 start = m->GetTransform().LocalPosition();
    Vec3 target = s->GetTransform().LocalPosition();
    for (int i = 0; i <= 5; ++i)
    {
        if (BoxObj* mm = moving.Get())
        {
            const engine::Vec2 p = engine::Vec2::Lerp(start.xy(), target.xy(), static_cast<float>(i) / 5.0f);
            mm->GetTransform().SetLocalPosition({p.x, p.y, 0.0f});
        }
        co_await engine::NextFrame();
    }

    if (BoxObj* ss = staying.Get())
        target = ss->GetTransform().LocalPosition();
    MergerNewBox(target, nextLevel);

    if (BoxObj* ss = staying.Get())
    {
        RemoveBox(*ss);
        engine::Destroy(&ss->GetObject());
    }
    else
    {
        engine::DebugLog::LogError("destroy static box object error");
    }
    if (BoxObj* mm = moving.Get())
    {
        RemoveBox(*mm);
        engine::Destroy(&mm->GetObject());
    }
    else
    {
        engine::DebugLog::LogError("destroy move box object error");
    }
    co_await engine::NextFrame();
}

void LevelCtrl::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(boxRoot);
    map.Remap(startPos);
    map.Remap(clickArea);
    map.Remap(checkFailCtrl);
    map.Remap(levelEvents);
    map.Remap(resCtrl);
    map.Remap(moveConfig);
    map.Remap(audioMgr);
    map.Remap(saveManager);
    for (auto& h : LevelBoxList)
        map.Remap(h);
    map.Remap(_currentThrowBoxObj);
}

} // namespace game
