/*
 * Answers whether a reward pool is active, what quota it has left and how its value reads as text,
 * by setting the row's limits against the counters and active list in PropCtrl.
 */
#include "economy/reward_pool.h"

#include "economy/bonanza_helper.h"
#include "economy/money_text.h"
#include "economy/prop_ctrl.h"
#include "foundation/log.h"

#include <algorithm>

using namespace foundation;

namespace game
{

bool CRewardPool::IsActivePool() const
{
    const auto& active = PropCtrl::State().s_ActiveRewardPool;
    return std::find(active.begin(), active.end(), m_ID) != active.end();
}

bool CRewardPool::IsCanUse() const
{
    return PropCtrl::LifeCount(m_ID) < m_LifeLimit && PropCtrl::TodayCount(m_ID) < m_DayLimit;
}

// The tighter limit wins: 3 of 5 used today and 9 of 10 in the lifetime leave 1.
int CRewardPool::GetTodayUseAmount() const
{
    if (!IsActivePool())
        return 0;
    return std::min(m_DayLimit - PropCtrl::TodayCount(m_ID), m_LifeLimit - PropCtrl::LifeCount(m_ID));
}

std::string CRewardPool::GetLocalValue() const
{
    if (IsMoney())
        return BonanzaHelper::GetMoneyFlag() + MoneyText::Fixed2(BonanzaHelper::GetLocalMoney(m_Value));
    return MoneyText::Shortest(m_Value);
}

void CRewardPool::Print() const
{
    Log::D("reward pool", m_ID, "value", m_Value);
}

} // namespace game
