/*
 * Connects the panel's buttons to the ledger and animates rewards flying to them. A flight starts
 * in FlyEffect, which borrows a hidden clone from GetEffect, shows it at the start point and hands
 * it to the MoveToPosition routine. A clone's active flag doubles as its "in use" mark, so a
 * flight has to hide its clone at the end to make it available again. The number of flights is a
 * static count shared by all panels, and it caps new flights.
 */
#include "economy/money_panel.h"

#include "economy/local_bonanza.h"
#include "economy/money_text.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/gui/button.h"
#include "engine/gui/graphic.h"
#include "foundation/log.h"
#include "game/audio_mgr.h"
#include "game/game_main.h"

#include <cmath>

using namespace foundation;

namespace game
{
namespace
{
/// Distance (scene units) at which a flying effect counts as arrived.
constexpr float ARRIVE_DISTANCE = 0.05f;
/// Share of the remaining way an effect covers each frame.
constexpr float STEP_FACTOR = 0.08f;

/// Counts a flight from its start to its end, also when it is cut short (the panel switched
/// off or gone): the effect is then hidden and free again.
class FlightTicket
{
public:
    explicit FlightTicket(engine::Handle<engine::SceneObject> effect) : _effect(effect)
    {
        ++MoneyPanel::effectObjCount;
    }
    // Runs when the routine returns and also when its frame is destroyed while suspended, so the
    // count and the clone are released on either path. The clone may be gone by then, hence the
    // check.
    ~FlightTicket()
    {
        --MoneyPanel::effectObjCount;
        if (engine::SceneObject* obj = _effect.Get())
            obj->SetActive(false);
    }
    // A copy would count the same flight off twice.
    FlightTicket(const FlightTicket&) = delete;
    FlightTicket& operator=(const FlightTicket&) = delete;

private:
    engine::Handle<engine::SceneObject> _effect;
};
} // namespace

MoneyPanel::MoneyPanel()
{
    RegisterMethod("OnOpenBonanza", &MoneyPanel::OnOpenBonanza);
}

void MoneyPanel::Start()
{
    s_Instance = this;
    if (engine::SceneObject* t = flyCloneEffect.Get())
        t->SetActive(false);
    if (engine::SceneObject* t = flyCloneEffect2.Get())
        t->SetActive(false);
    // The count is static and would otherwise carry over from an earlier scene's panel.
    effectObjCount = 0;
    ListenToLedger();
    UpdateUserType();
}

void MoneyPanel::OnDestroy()
{
    // A newer panel may already have registered itself, and its entry must survive the end of this
    // one.
    if (s_Instance.Get() == this)
        s_Instance = nullptr;
}

void MoneyPanel::ListenToLedger()
{
    LocalBonanza* ledger = LocalBonanza::InstanceIfAny();
    if (!ledger)
        return;
    // The ledger outlives every scene load; once this panel is gone the listener says so and
    // the ledger drops it.
    engine::Handle<MoneyPanel> self(this);
    // The ledger has one listener slot, so the panel that registers last replaces the one before.
    // The lambda captures a handle rather than `this`, so it can tell when the panel is gone.
    ledger->SetUpdateUserStaticAction(
        [self](bool bSuccess)
        {
            MoneyPanel* panel = self.Get();
            if (!panel)
                return false;
            panel->UpdateValue(bSuccess);
            return true;
        });
}

void MoneyPanel::UpdateUserType()
{
    if (engine::Button* cash = cashBtn.Get())
        cash->GetObject().SetActive(GameMain::IsMoneyModel());
}

// A ledger created by Init starts without a listener, so the panel must register again to hear
// from it.
void MoneyPanel::ResetMoneyPanel()
{
    ListenToLedger();
    UpdateUserType();
}

void MoneyPanel::HideSelf()
{
    if (engine::Button* coin = coinBtn.Get())
        coin->GetObject().SetActive(false);
    if (engine::Button* cash = cashBtn.Get())
        cash->GetObject().SetActive(false);
}

void MoneyPanel::ShowSelf()
{
    UpdateUserType();
}

void MoneyPanel::UpdateValue(bool bSuccess)
{
    if (!bSuccess)
        Log::D("bonanza not open");
}

// Only amounts above 10,000 are shortened: 12,500 is shown as 12.5 through Fixed2 with a "k",
// while exactly 10,000 stays "10000". Smaller amounts with a fraction go through Fixed2, and whole
// ones print without decimals.
std::string MoneyPanel::GetMoneyStr(float gold)
{
    if (gold > 10000.0f)
        return MoneyText::Fixed2(gold / 1000.0f) + "k";
    if (gold != std::trunc(gold))
        return MoneyText::Fixed2(gold);
    return std::to_string(static_cast<long long>(gold));
}

void MoneyPanel::FlyEffect(int type, float delay)
{
    if (engine::SceneObject* start = startTrans.Get())
        FlyEffect(start->GetTransform().Position(), type, delay);
}

void MoneyPanel::FlyEffect(engine::Vec3 startPosition, int type, float delay)
{
    engine::SceneObject* templateObj = flyCloneEffect.Get();
    // The coin template also supplies the parent for cash clones, so without it neither kind
    // flies. Flights beyond the cap are dropped, not queued.
    if (!templateObj || effectObjCount >= effectObjMaxCount)
        return;
    engine::SceneObject* effect = GetEffect(type);
    if (!effect)
        return;
    effect->SetParent(templateObj->Parent(), false);
    // A reused clone gets its scale and rotation reset before it is shown again.
    effect->GetTransform().SetLocalScale(engine::Vec3::One());
    effect->GetTransform().SetLocalRotation(engine::Quat::Identity());
    effect->SetActive(true);
    engine::SceneObject* targetObj = (type == TYPE_COIN ? coinBtnPos : cashBtnPos).Get();
    // Without a target object the flight ends where it starts, so it arrives on its first step.
    const engine::Vec3 target = targetObj ? targetObj->GetTransform().Position() : startPosition;
    // The effect takes the target's depth at once, so only x and y are left to cover.
    effect->GetTransform().SetPosition({startPosition.x, startPosition.y, target.z});
    StartRoutine(MoveToPosition(startPosition, target, delay, effect));
}

engine::SceneObject* MoneyPanel::GetEffect(int type)
{
    // Coins and cash have separate pools because their clones come from different templates. A
    // clone that has been destroyed is skipped by the search but still counts towards the pool's
    // size.
    auto& pool = type == TYPE_COIN ? cachePool1 : cachePool2;
    for (const auto& h : pool)
        if (engine::SceneObject* obj = h.Get(); obj && !obj->ActiveSelf())
            return obj;
    if (static_cast<int>(pool.size()) > MaxCatchPoolAmount)
        return nullptr;
    engine::SceneObject* templateObj = (type == TYPE_COIN ? flyCloneEffect : flyCloneEffect2).Get();
    if (!templateObj)
        return nullptr;
    engine::SceneObject& clone = engine::Instantiate(*templateObj, templateObj->Parent());
    // The new clone is returned hidden, like a reused one, and FlyEffect shows it.
    clone.SetActive(false);
    pool.emplace_back(clone);
    return &clone;
}

engine::Routine MoneyPanel::MoveToPosition(engine::Vec3 /*startPosition*/, engine::Vec3 targetPosition,
                                           float delay, engine::Handle<engine::SceneObject> effectObj)
{
    // The ticket comes before the delay, so a waiting flight already counts towards the cap.
    FlightTicket ticket(effectObj);
    if (delay > 0.0f)
        co_await engine::WaitSeconds(delay);
    AudioMgr::PlaySoundStatic("add");
    for (;;)
    {
        // The handle is resolved again on each frame because the effect can be destroyed while the
        // routine is suspended.
        engine::SceneObject* effect = effectObj.Get();
        if (!effect)
            co_return;
        engine::Transform& t = effect->GetTransform();
        const engine::Vec3 position = t.Position();
        if ((targetPosition - position).Length() <= ARRIVE_DISTANCE)
        {
            t.SetPosition(targetPosition);
            co_return; // the ticket hides the effect and counts the flight off
        }
        // Each frame leaves 92% of the remaining way, so the effect slows down as it nears the
        // target and needs the arrival distance to finish. From 1 unit away it takes 36 frames to
        // get within 0.05, so the flight time depends on the frame rate.
        t.SetPosition(engine::Vec3::Lerp(position, targetPosition, STEP_FACTOR));
        co_await engine::NextFrame();
    }
}

// Covers the object handles set from outside; the two clone pools are left out, since the panel
// fills them itself while running.
void MoneyPanel::RemapReferences(engine::ReferenceMap& map)
{
    map.Remap(coinBtn);
    map.Remap(cashBtn);
    map.Remap(coinText);
    map.Remap(cashText);
    map.Remap(flyCloneEffect);
    map.Remap(flyCloneEffect2);
    map.Remap(coinBtnPos);
    map.Remap(cashBtnPos);
    map.Remap(startTrans);
    map.Remap(cashImage);
}

} // namespace game
