/*
 * Answers questions about reward pools and the player's cash, and passes an ask's answer to the
 * callback waiting for it. It keeps no state of its own: pools come from the data sheet, cash from
 * the running ledger, and the pending ask lives in the game session. GetMoneyReward takes the
 * stored callback out once, and Reset wipes the whole ask.
 */
#include "economy/bonanza_helper.h"

#include "economy/local_bonanza.h"
#include "economy/prop_ctrl.h"
#include "foundation/random_generator.h"
#include "game/data_mgr.h"
#include "game/game_session.h"

#include <stdexcept>

using namespace foundation;

namespace game
{
namespace
{
// Positions count from 1: with 60 rows, 1 reads index 0 and 60 reads index 59, while 0 and 61
// throw.
const CRewardPool& PoolAt(int position)
{
    const auto& pools = DataMgr::RewardPools();
    if (position < 1 || position > static_cast<int>(pools.size()))
        throw std::out_of_range("reward pool " + std::to_string(position) + " is not in the sheet of " +
                                std::to_string(pools.size()) + " rows");
    return pools[static_cast<std::size_t>(position - 1)];
}
} // namespace

float BonanzaHelper::GetCash()
{
    LocalBonanza* ledger = LocalBonanza::InstanceIfAny();
    return ledger ? ledger->GetCash() : 0.0f;
}

int BonanzaHelper::GetRandomInList(std::vector<int>& list)
{
    if (list.empty())
        throw std::logic_error("GetRandomInList of an empty list");
    const int index = RandomGenerator::Shared().Range(0, static_cast<int>(list.size()));
    const int value = list[static_cast<std::size_t>(index)];
    list.erase(list.begin() + index);
    return value;
}

bool BonanzaHelper::IsRewardIDCanUse(int idx)
{
    const CRewardPool& pool = PoolAt(idx);
    return pool.IsActivePool() && pool.IsCanUse();
}

bool BonanzaHelper::IsShowWarning()
{
    int left = 0;
    for (int p = 1; p <= 5; ++p)
        left += PoolAt(p).GetTodayUseAmount();
    return left <= 0;
}

BonanzaHelper::PendingAsk& BonanzaHelper::Pending()
{
    return GameSession::Require("BonanzaHelper").bonanzaAsk;
}

void BonanzaHelper::GetMoneyReward(BonanzaGetResult result, int type, float value, float cash)
{
    GameSession* session = GameSession::InstanceIfAny();
    if (!session)
        return;
    RewardCallback callback = std::move(session->bonanzaAsk.OnRewardGet);
    // A moved-from std::function has an unspecified value, so the slot is cleared explicitly, and
    // before the call, because the callback may fill it again.
    session->bonanzaAsk.OnRewardGet = nullptr;
    if (callback)
        callback(result, type, value, cash);
}

void BonanzaHelper::Reset()
{
    Pending() = PendingAsk{};
}

} // namespace game
