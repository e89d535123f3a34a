/*
 * Keeps the cash and coin balances in stored settings and runs the payout asks and cash-out states
 * built on them. A balance change is refused offline; otherwise it is stored first and then
 * reported to the single listener. An ask picks a pool, remembers its id and leaves a callback in
 * the session's pending ask; the answer comes back through that callback and is passed to PropCtrl
 * under the remembered id. The balances and cash-out states outlive a ledger object, while ask
 * times, remembered ids and the listener belong to it.
 */
#include "economy/local_bonanza.h"

#include "economy/bonanza_helper.h"
#include "economy/money_text.h"
#include "economy/prop_ctrl.h"
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "foundation/log.h"
#include "game/data_mgr.h"
#include "game/game_session.h"
#include "screens/net_error_panel.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

using namespace foundation;

namespace game
{
namespace
{
using engine::Prefs;
constexpr std::int64_t TICKS_PER_SECOND = engine::Clock::TICKS_PER_SECOND;
} // namespace

void LocalBonanza::Init()
{
    // A new ledger has no pending ask: an old answer callback would name the old ledger.
    BonanzaHelper::Reset();
    // This assignment destroys any earlier ledger, so a pointer from InstanceIfAny must not be
    // kept across Init. The listener goes with the old object, and a panel has to register again.
    GameSession::Require("LocalBonanza.Init").bonanza = std::make_unique<LocalBonanza>();
    Log::printc("LocalBonanza Init");
}

LocalBonanza* LocalBonanza::InstanceIfAny()
{
    GameSession* session = GameSession::InstanceIfAny();
    return session ? session->bonanza.get() : nullptr;
}

LocalBonanza::LocalBonanza()
{
    // The first ask of each kind may happen at once.
    const std::int64_t now = PropCtrl::NowTicks();
    // Exactly 20 seconds back is enough, because the asks refuse only when less than
    // ASK_TIME_DELTA has passed.
    lastAskCashTime = now - ASK_TIME_DELTA * TICKS_PER_SECOND;
    lastAskCoinTime = now - ASK_TIME_DELTA * TICKS_PER_SECOND;
}

bool LocalBonanza::IsOnline()
{
    return engine::Platform::Host().IsNetworkReachable();
}

// A `since` later than now gives a negative result, which the asks treat as too early.
double LocalBonanza::SecondsSince(std::int64_t since)
{
    return static_cast<double>(PropCtrl::NowTicks() - since) / static_cast<double>(TICKS_PER_SECOND);
}

float LocalBonanza::GetCash() const
{
    return MoneyText::ParseFloat(Prefs::GetString(LocalCash, "0"), 0.0f, LocalCash);
}

int LocalBonanza::GetCoin() const
{
    return Prefs::GetInt(LocalCoin, 0);
}

// A deduction larger than the balance empties it: 15 with -20 added becomes 0, not -5. The new
// balance is stored before the listener and CheckCash run, so both read the updated value.
bool LocalBonanza::AddCash(float money)
{
    if (!IsOnline())
    {
        NetErrorPanel::ShowPanel();
        return false;
    }
    const float cash = std::max(0.0f, GetCash() + money);
    Prefs::SetString(LocalCash, MoneyText::Shortest(cash));
    Log::D(TAG, "cash", cash, money);
    UpdateUserStaticAction();
    CheckCash();
    return true;
}

bool LocalBonanza::AddCoin(int coin)
{
    if (!IsOnline())
    {
        NetErrorPanel::ShowPanel();
        return false;
    }
    // The sum is made in 64 bits so that it cannot overflow before the clamp: 2,000,000,000 plus
    // 2,000,000,000 is stored as 2,147,483,647, and a negative total as 0.
    const std::int64_t total = static_cast<std::int64_t>(coin) + GetCoin();
    Prefs::SetInt(LocalCoin, static_cast<int>(std::clamp<std::int64_t>(total, 0, INT_MAX)));
    UpdateUserStaticAction();
    return true;
}

// Only type 1 grants a pool's value here; other types just report success. The finish action is
// optional and gets a null result in each case, so it must not dereference it. Offline it is told
// false, and nothing is granted.
void LocalBonanza::LaunchEvent(int rewardID, const FinishAction& onLaunchEventFinishAction, int type)
{
    if (!IsOnline())
    {
        if (onLaunchEventFinishAction)
            onLaunchEventFinishAction(false, nullptr);
        return;
    }
    if (type == 1)
    {
        const auto& pools = DataMgr::RewardPools();
        if (rewardID < 1 || rewardID > static_cast<int>(pools.size()))
            throw std::out_of_range("reward pool " + std::to_string(rewardID) + " is not in the sheet");
        const CRewardPool& pool = pools[static_cast<std::size_t>(rewardID - 1)];
        // A coin pool's value loses its fraction in the cast: 12.9 grants 12 coins.
        if (pool.IsMoney())
            AddCash(pool.m_Value);
        else
            AddCoin(static_cast<int>(pool.m_Value));
    }
    if (onLaunchEventFinishAction)
        onLaunchEventFinishAction(true, nullptr);
}

void LocalBonanza::CheckCash()
{
    const float c = GetCash();
    const float m = BonanzaHelper::GetMyMoneyUS();
    // Thresholds run 2, 4, up to 20, and the walk stops at the first one above the balance: with 5
    // dollars it tests 2 and 4 and returns at 6.
    for (int t = 2; t <= 20; t += 2)
    {
        const auto threshold = static_cast<float>(t);
        if (c >= threshold && m <= threshold - 1.8f)
        {
            AskForCash();
            return;
        }
        if (c < threshold)
            return;
    }
}

// Both ends are included and the first match wins, so the order of the sheet sets the priority.
// The range is in sheet positions, but the result is the pool's m_ID, which the callers use for
// the activity name and for PropCtrl.
int LocalBonanza::FindPool(int from, int to, bool coins)
{
    const auto& pools = DataMgr::RewardPools();
    for (int p = from; p <= to; ++p)
    {
        // The coin pools are 10..18 and 60 (the sheet's late addition).
        const int position = coins && p == 19 ? 60 : p;
        if (position > static_cast<int>(pools.size()))
            throw std::out_of_range("reward pool " + std::to_string(position) + " is not in the sheet");
        const CRewardPool& pool = pools[static_cast<std::size_t>(position - 1)];
        if (pool.GetTodayUseAmount() >= 1 && !PropCtrl::IsRewardInErrorState(pool.m_ID))
            return pool.m_ID;
    }
    return -1;
}

void LocalBonanza::AskForCash()
{
    if (SecondsSince(lastAskCashTime) < ASK_TIME_DELTA)
        return;
    const int id = FindPool(CASH_ID_START, CASH_ID_END, false);
    Log::D(TAG, "ask cash", id);
    if (id < 0)
        return;
    cashRewardID = id;
    // The wait starts only once a pool was found, so a search without a result does not delay the
    // next cash ask.
    lastAskCashTime = PropCtrl::NowTicks();
    BonanzaHelper::Pending().activityName = "ID_" + std::to_string(id);
    // The session has one pending slot for both kinds, so a later coin ask replaces this callback.
    // The lambda holds a raw `this`, which is why Init clears the slot before it replaces the
    // ledger.
    BonanzaHelper::Pending().OnRewardGet = [this](BonanzaGetResult r, int t, float v, float o)
    { OnAskCashCallBack(r, t, v, o); };
}

void LocalBonanza::AskForCoin()
{
    if (SecondsSince(lastAskCoinTime) < ASK_TIME_DELTA)
        return;
    // Unlike the cash ask, the time is taken before the search, so a search that finds nothing
    // also starts the 20-second wait.
    lastAskCoinTime = PropCtrl::NowTicks();
    const int id = FindPool(COIN_ID_START, COIN_ID_END, true);
    Log::D(TAG, "ask coin", id);
    if (id < 0)
        return;
    coinRewardID = id;
    BonanzaHelper::Pending().activityName = "ID_" + std::to_string(id);
    BonanzaHelper::Pending().OnRewardGet = [this](BonanzaGetResult r, int t, float v, float o)
    { OnAskCoinCallBack(r, t, v, o); };
}

void LocalBonanza::OnAskCashCallBack(BonanzaGetResult result, int, float, float)
{
    Log::D(TAG, "OnAskCashCallBack", cashRewardID, result == BonanzaGetResult::Success);
    // Zero means that no cash ask has been made by this ledger. Failed and Retry are treated
    // alike: both go to AddErrorRewardID.
    if (cashRewardID > 0)
    {
        if (result == BonanzaGetResult::Success)
            PropCtrl::GetRewardID(cashRewardID);
        else
            PropCtrl::AddErrorRewardID(cashRewardID);
    }
    CheckCashState();
}

void LocalBonanza::OnAskCoinCallBack(BonanzaGetResult result, int, float, float)
{
    Log::D(TAG, "OnAskCoinCallBack", coinRewardID, result == BonanzaGetResult::Success);
    if (coinRewardID > 0)
    {
        if (result == BonanzaGetResult::Success)
            PropCtrl::GetRewardID(coinRewardID);
        else
            PropCtrl::AddErrorRewardID(coinRewardID);
    }
}

void LocalBonanza::OnAskCallBack(bool, const RewardInCustomEvent*)
{
    CheckCashState();
}

void LocalBonanza::OnUpdateUserInfoCallBack(bool)
{
    CheckCashState();
}

void LocalBonanza::CheckCoin()
{
    const int coin = GetCoin();
    if (static_cast<float>(coin) >= static_cast<float>(COIN_ASK_THRESHOLD))
    {
        Log::D(TAG, "coin = ", coin, "real coin =", 0);
        AskForCoin();
    }
}

// Moves the stored cash state from 0 to 1 when the money reaches 20 dollars, and from 1 to 2 when
// it is below 20 again and the deduction went through. Money and state are read once at the top,
// so one call makes at most one of these moves. For example, in state 1 with 15 dollars,
// AddCash(-20) leaves 0 and the state becomes 2.
void LocalBonanza::CheckCashState()
{
    const float x = BonanzaHelper::GetMyMoneyUS();
    const int cashState = Prefs::GetInt(PLAYER_IS_CASH_MONEY, 0);
    if (x >= CASH_OUT_DOLLARS && cashState == 0)
        Prefs::SetInt(PLAYER_IS_CASH_MONEY, 1);
    // A state that books a deduction moves on only once the deduction was made (offline it
    // is refused, and the next check books it).
    if (x < CASH_OUT_DOLLARS && cashState == 1 && AddCash(-CASH_OUT_DOLLARS))
        Prefs::SetInt(PLAYER_IS_CASH_MONEY, 2);
    // State 2 ends the coin deduction too, so the 9,000,000 coins are not taken again on the next
    // check.
    if (Prefs::GetInt(PLAYER_IS_CASH_COIN, 0) == 1 && AddCoin(-CASH_OUT_COINS))
        Prefs::SetInt(PLAYER_IS_CASH_COIN, 2);
}

void LocalBonanza::UpdateUserStaticAction()
{
    // The listener is cleared only after its call has returned, so it is not destroyed while
    // running.
    if (OnUpdateUserStaticAction && !OnUpdateUserStaticAction(true))
        OnUpdateUserStaticAction = nullptr;
}

} // namespace game
