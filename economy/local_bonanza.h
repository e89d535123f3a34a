/** @file
 * `LocalBonanza`: the local cash and coin ledger. It keeps the cash balance (dollars, a
 * 32-bit float) and the coin balance in stored settings, grants rewards (refused offline),
 * asks the cash-reward SDK for payouts from the reward pools at most every 20 seconds per
 * kind, books the SDK's answers against the pending pool, and does the one-time cash-out
 * bookkeeping. The SDK itself is absent in this build, so asks stay unanswered unless
 * `BonanzaHelper::GetMoneyReward` is called.
 *
 * The balance-change listener answers whether it still listens; a listener that answers
 * false (its panel is gone) is dropped.
 */
#pragma once

#include "economy/bonanza_sdk.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace game
{

enum class BonanzaGetResult;

class LocalBonanza
{
public:
    using FinishAction = std::function<void(bool success, const RewardInCustomEvent* result)>;
    /// Takes "the balance changed"; answers false once the listener is gone.
    using UserStaticAction = std::function<bool(bool success)>;

    static constexpr const char* LocalCash = "LocalBonanza_LocalCash";
    static constexpr const char* LocalCoin = "LocalBonanza_LocalCoin";
    static constexpr int ASK_TIME_DELTA = 20; ///< seconds between two asks of one kind
    static constexpr const char* PLAYER_IS_CASH_MONEY = "player_is_cash_money";
    static constexpr const char* PLAYER_IS_CASH_COIN = "player_is_cash_coin";
    static constexpr const char* TAG = "LOCAL_BONANZA";
    /// Dollars at which the SDK's money counts as cashed out.
    static constexpr float CASH_OUT_DOLLARS = 20.0f;
    static constexpr int CASH_OUT_COINS = 9000000;
    static constexpr int COIN_ASK_THRESHOLD = 1000000;

    int CASH_ID_START = 1;
    int CASH_ID_END = 9;
    int cashRewardID = 0;
    /// Local ticks of the last cash ask.
    std::int64_t lastAskCashTime = 0;
    int COIN_ID_START = 10;
    int COIN_ID_END = 19;
    int coinRewardID = 0;
    std::int64_t lastAskCoinTime = 0;
    UserStaticAction OnUpdateUserStaticAction;

    /// Creates the running game's ledger (again: a new run); logs "LocalBonanza Init".
    /// Throws std::logic_error outside a started game.
    static void Init();
    /// The running game's ledger, or nullptr.
    static LocalBonanza* InstanceIfAny();

    LocalBonanza();

    float GetCash() const;
    int GetCoin() const;
    /// False when nothing changed (offline: the network-error panel shows).
    bool AddCash(float money);
    bool AddCoin(int coin);
    void LaunchEvent(int rewardID, const FinishAction& onLaunchEventFinishAction, int type);
    void CheckCash();
    void AskForCash();
    void AskForCoin();
    void OnAskCashCallBack(BonanzaGetResult result, int type, float value, float originCash);
    void OnAskCoinCallBack(BonanzaGetResult result, int type, float value, float originCash);
    void OnAskCallBack(bool bSuccess, const RewardInCustomEvent* result);
    void OnUpdateUserInfoCallBack(bool bSuccess);
    void CheckCoin();
    void CheckCashState();
    void SetUpdateUserStaticAction(UserStaticAction action) { OnUpdateUserStaticAction = std::move(action); }
    void UpdateUserStaticAction();

private:
    static bool IsOnline();
    /// Seconds from `since` (local ticks) to now on the trusted clock.
    static double SecondsSince(std::int64_t since);
    /// The first qualifying pool of table positions `from`..`to`, -1 if none.
    static int FindPool(int from, int to, bool coins);
};

} // namespace game
