/** @file
 * `BonanzaHelper`: the static façade between the local ledger and the cash-reward SDK: the
 * money symbol and conversion, the player's money as the SDK knows it, pool checks, and the
 * one-shot callback through which the SDK answers an ask.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace game
{

enum class BonanzaGetResult
{
    Success = 0,
    Failed = 1,
    Retry = 2,
};

class BonanzaHelper
{
public:
    using RewardCallback =
        std::function<void(BonanzaGetResult result, int type, float value, float originCash)>;

    /// The pending ask of one start of the game (the game session holds it).
    struct PendingAsk
    {
        /// The answer callback of the latest ask; cleared when it is answered.
        RewardCallback OnRewardGet;
        float originCash = 0.0f;
        /// The SDK activity of the pending ask: "ID_" + pool id.
        std::string activityName;
    };
    /// The running game's pending ask; throws std::logic_error outside a started game.
    static PendingAsk& Pending();

    static std::string GetMoneyFlag() { return "$"; }
    static float GetLocalMoney(float x) { return x; }
    static float GetMoneyK() { return 1.0f; }
    static float GetCash();
    static float GetMyMoneyUS() { return GetCash(); }
    static int GetCoin() { return 0; }
    /// Removes a uniformly drawn element and returns it; throws std::logic_error on an empty list.
    static int GetRandomInList(std::vector<int>& list);
    /// Pool `idx` is active and has quota left today and in the lifetime.
    static bool IsRewardIDCanUse(int idx);
    /// The first five pools have, together, no payouts left today.
    static bool IsShowWarning();
    static void GetBonanzaLevelRewardDollar(const std::string& name) { Pending().activityName = name; }
    static void SetCallBack(RewardCallback callback) { Pending().OnRewardGet = std::move(callback); }
    /// The SDK's answer to the pending ask. The callback is taken out before it runs, so one
    /// that asks again keeps the new ask's callback. Outside a started game nothing is pending.
    static void GetMoneyReward(BonanzaGetResult result, int type, float value, float originCash);
    /// Forgets the pending ask (a new ledger).
    static void Reset();
};

} // namespace game
