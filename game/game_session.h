/** @file
 * `GameSession`: the game's mutable state that lives as long as one start of the game, in one
 * object owned by the game's boot (`GameBoot`): player progress and tables (`LogicCtrl`), the
 * cash and coin ledger and its pending ask (`LocalBonanza`, `BonanzaHelper`), the run's
 * counters (`GameStats`), the daily state, its clock and the reward pools (`PropCtrl`,
 * `DayClock`, `DataMgr`), the ad pacing (`AdCtrl`), the money-user flag and the online-time
 * mark (`GameMain`), the extra sound's switch (`AudioMgr`) and the fast-fail switch (`BoxObj`).
 * A new boot starts with a fresh session, as a new process starts with fresh state; nothing of
 * it is reset by hand.
 *
 * The session is handed down: the boot gives it to the scene's `GameCtrl`, which gives it to
 * the running level, and a fruit reaches it through its level. The classes that own these
 * values keep their static entry points and field names; those read them here, through
 * `GameSession::InstanceIfAny()` (or `Require`, which names the caller when there is none).
 * At most one session exists at a time.
 */
#pragma once

#include "economy/bonanza_helper.h"
#include "economy/day_clock.h"
#include "economy/prop_ctrl.h"
#include "economy/reward_pool.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game
{

class LocalBonanza;
class LogicCtrl;

class GameSession
{
public:
    /// Counters of this run for the built-in player's summary and the benchmarks.
    struct RunCounters
    {
        int drops = 0;
        int merges = 0;
        int maxLevel = -1;
    };

    /// The ad pacing of `AdCtrl`.
    struct AdPacing
    {
        /// Unix seconds of the creation of "adctrl", then of the last interstitial attempt.
        std::int64_t lastAdsShowTime = -1;
        bool m_isInited = false;
        std::int64_t cdTime = 60;
    };

    /// Becomes the running session; throws std::logic_error while another one exists.
    GameSession();
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// The running session, or nullptr outside a started game.
    static GameSession* InstanceIfAny();
    /// The running session; throws std::logic_error naming `who` outside a started game.
    static GameSession& Require(const char* who);

    /// Made by `LogicCtrl::Init`.
    std::unique_ptr<LogicCtrl> logic;
    /// Made by `LocalBonanza::Init`: the local cash and coin ledger.
    std::unique_ptr<LocalBonanza> bonanza;
    /// `BonanzaHelper`: the ask waiting for the cash-reward SDK's answer.
    BonanzaHelper::PendingAsk bonanzaAsk;
    RunCounters stats;
    PropCtrl::DailyState daily;
    /// `DataMgr`: the reward pools of the sheet (`s_RewardPoolList`).
    std::vector<CRewardPool> s_RewardPoolList;
    /// What the daily rules' clock counts on from (`DayClock`).
    DayClock::Base dayClock;
    AdPacing adPacing;
    /// `GameMain`: the install is attributed to a non-organic channel.
    bool IsMoneyUser = false;
    /// `GameMain`: local tick count (decimal) when the online-time measurement last started.
    std::optional<std::string> dLastExitTime;
    /// `AudioMgr`: whether the extra source may play.
    bool otherSoundState = true;
    /// `BoxObj`: while set, no fruit merges (a test control of the menu flips it).
    bool IsForceEnd = false;
};

} // namespace game
