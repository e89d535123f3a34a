/** @file
 * `CRewardPool`: one row of the reward-pool sheet "Tycora_Bonanza": a pool that pays cash
 * (dollars) or coins, with daily and lifetime limits, active from a given login day on.
 * `CMoneyType` describes a currency by key, symbol and ratio to dollars.
 */
#pragma once

#include <cstdint>
#include <string>

namespace game
{

class CRewardPool
{
public:
    int m_ID = 0;         ///< 1..110, the row's position in the sheet
    int m_TypeID = 0;     ///< pool group (kept, not interpreted)
    int m_DayLimit = 0;   ///< payouts a day
    int m_LifeLimit = 0;  ///< payouts in the player's lifetime
    int m_RewardType = 0; ///< 1 = cash, anything else = coins
    float m_Value = 0.0f; ///< dollars or coins paid
    int m_ActiveDay = 0;  ///< active once the login-day count reaches it

    bool IsMoney() const { return m_RewardType == 1; }
    bool IsActivePool() const;
    /// Quota left today and in the lifetime (activation is not tested).
    bool IsCanUse() const;
    /// 0 for an inactive pool; else the smaller quota left (may be 0 or below).
    int GetTodayUseAmount() const;
    int GetCanUseAmount() const { return GetTodayUseAmount(); }
    /// "$0.50" for a cash pool, "250" for a coin pool.
    std::string GetLocalValue() const;
    void Print() const;
};

struct CMoneyType
{
    std::string m_Key;
    std::string m_Flag;
    float m_Ratio = 1.0f;
};

} // namespace game
