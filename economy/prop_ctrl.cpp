/*
 * Keeps the player's daily progress in Prefs, mirrored in the session's DailyState. InitData
 * starts the chain: InitLogin loads the pool counters, starts DayClock from the stored login time
 * and runs CheckRefreshDay, which reloads the day state, asks IsNewDay and either opens a login
 * day or only refreshes the active pools. Both paths end in StoreLoginTime, whose value seeds the
 * clock at the next start. Payout counts live in memory and Prefs together, while failure counts
 * live in Prefs alone.
 */
#include "economy/prop_ctrl.h"

#include "economy/day_clock.h"
#include "economy/money_text.h"
#include "engine/core/debug_log.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "game/data_mgr.h"
#include "game/game_main.h"
#include "game/game_session.h"
#include "game/logic_ctrl.h"
#include "net/date_time_manager.h"

#include <algorithm>
#include <stdexcept>

using namespace net;

namespace game
{
namespace
{
using engine::Prefs;

std::string PoolKey(const char* prefix, int id)
{
    return prefix + std::to_string(id);
}

// Takes ticks and gives the day's number within its year, so values restart when the year changes.
int DayOfYear(std::int64_t ticks)
{
    return engine::Clock::ToCivil(ticks).dayOfYear;
}
} // namespace

// Maps a 1-based pool id to its vector slot: 1 gives 0 and 110 gives 109. Methods that build a key
// from an id call this first, so a bad id throws before anything is stored under it.
std::size_t PropCtrl::Index(int rewardID)
{
    if (rewardID < 1 || rewardID > REWARD_MAX_AMOUNT)
        throw std::out_of_range("reward pool id " + std::to_string(rewardID) + " is outside 1.." +
                                std::to_string(REWARD_MAX_AMOUNT));
    return static_cast<std::size_t>(rewardID - 1);
}

// Ticks are stored as decimal text. A missing or unreadable value gives 0, so on a first start the
// last day lies far in the past and IsNewDay opens login day 1.
std::int64_t PropCtrl::ReadTicks(const char* key)
{
    return MoneyText::ParseInt64(Prefs::GetString(key, "0"), 0, key);
}

PropCtrl::DailyState& PropCtrl::State()
{
    return GameSession::Require("PropCtrl").daily;
}

std::int64_t PropCtrl::NowTicks()
{
    return DayClock::NowTicks();
}

void PropCtrl::InitData()
{
    // Must run before InitLogin, which raises the login-day count. A player who already has login
    // days but no stored version gets 1; a fresh one gets s_Version, 2 by default. Once stored,
    // the value is not chosen again.
    if (Prefs::GetInt(KEY_GAME_VERSION, 0) == 0)
        Prefs::SetInt(KEY_GAME_VERSION, Prefs::GetInt(KEY_LOGIN_DAYS, 0) > 0 ? 1 : State().s_Version);
    State().s_KeyItemAmount = Prefs::GetInt("key_item_amount", 0);
    State().s_KeyMaxLevel = Prefs::GetInt("key_max_level", 0);
    State().s_TaskStarAmount = Prefs::GetInt("task_star_amount", 0);
    InitLogin();
}

void PropCtrl::InitLogin()
{
    InitRewardData();
    // Until a time service answers, the day counts on from the last check; the answer, when
    // it comes, is the trusted time, and the launch's daily check is made again on it.
    DayClock::Start(ReadTicks(KEY_LAST_LOGIN_TIME));
    if (!DayClock::IsNetworkTime())
    {
        GameMain* main = GameMain::InstanceIfAny();
        engine::SceneObject* owner = main ? &main->GetObject() : nullptr;
        DateTimeManager::Instance().AddOnTimeFetchedListener(owner,
                                                             [](std::int64_t)
                                                             {
                                                                 // The first test lets only one answer through: after
                                                                 // network time has been taken, later callbacks do
                                                                 // nothing and the daily check is not repeated.
                                                                 if (!DayClock::IsNetworkTime() &&
                                                                     DayClock::TakeNetworkTime())
                                                                     CheckRefreshDay();
                                                             });
    }
    CheckRefreshDay();
}

void PropCtrl::InitRewardData()
{
    // Cleared first because the loop appends; a second call would otherwise leave the old counts
    // in the leading slots.
    State().s_TodayRewardPoolCount.clear();
    State().s_LifeRewardPoolCount.clear();
    for (int n = 1; n <= REWARD_MAX_AMOUNT; ++n)
    {
        State().s_TodayRewardPoolCount.push_back(Prefs::GetInt(PoolKey(todayStr, n), 0));
        State().s_LifeRewardPoolCount.push_back(Prefs::GetInt(PoolKey(lifeStr, n), 0));
    }
}

void PropCtrl::ReadDayState()
{
    State().s_LoginTime = ReadTicks(KEY_LAST_LOGIN_TIME);
    State().s_LoginDays = Prefs::GetInt(KEY_LOGIN_DAYS, 0);
    State().s_LastRewardTime = ReadTicks(KEY_LAST_REWARD_TIME);
    State().s_ActiveRewardPool = GetList(KEY_ACTIVE_POOLS);
    State().s_SecondDay = false;
}

// Reloads stored state before judging the day, so it can run again in the same launch. The
// login-day count is raised before the branches below test it, so 1 means the very first day.
void PropCtrl::CheckRefreshDay()
{
    ReadDayState();
    const std::int64_t now = NowTicks();

    if (IsNewDay())
    {
        BeginLoginDay();
        if (State().s_LoginDays == 1)
            Prefs::SetInt(KEY_FIRST_DAY_OF_YEAR, DayOfYear(now));
        else if (State().s_LoginDays == 2)
            State().s_SecondDay = DayOfYear(now) - Prefs::GetInt(KEY_FIRST_DAY_OF_YEAR, 0) <= 1;
        if (GameMain* main = GameMain::InstanceIfAny())
            main->LogSecondDay();
        if (LogicCtrl* logic = LogicCtrl::InstanceIfAny())
            logic->RefreshDay();
    }
    else
    {
        State().s_RatingShowCount = Prefs::GetInt(KEY_RATING_SHOW_COUNT, 0);
        ActiveRewardPool();
    }
    StoreLoginTime(now);
}

// Opens a login day without asking IsNewDay, so s_LastRewardTime stays as it was and the 22-hour
// wait is not restarted.
void PropCtrl::ForceRefreshDay()
{
    ReadDayState();
    const std::int64_t now = NowTicks();

    BeginLoginDay();
    // Compares with s_LoginTime, the previous check's time, so it has to come before
    // StoreLoginTime overwrites that value.
    if (State().s_LoginDays == 2)
        State().s_SecondDay = DayOfYear(now) == DayOfYear(State().s_LoginTime) + 1;
    if (LogicCtrl* logic = LogicCtrl::InstanceIfAny())
        logic->RefreshDay();
    StoreLoginTime(now);
}

// The count goes up first because ActiveRewardPool compares it with each pool's activation day.
// Callers must have run ReadDayState, or the increment starts from a stale count.
void PropCtrl::BeginLoginDay()
{
    ++State().s_LoginDays;
    State().s_RatingShowCount = 0;
    Prefs::SetInt(KEY_LOGIN_DAYS, State().s_LoginDays);
    Prefs::SetInt(KEY_RATING_SHOW_COUNT, State().s_RatingShowCount);
    Prefs::SetInt(KEY_TODAY_WIN_COUNT, 0);
    ActiveRewardPool();
    ClearTodayRewardPool();
}

void PropCtrl::StoreLoginTime(std::int64_t now)
{
    Prefs::SetString(KEY_LAST_LOGIN_TIME, std::to_string(now));
    State().s_LoginTime = now;
    Prefs::Save();
}

// Not a pure query: a true answer also moves the day's start to now and stores it, so a second
// call right after returns false.
bool PropCtrl::IsNewDay()
{
    const std::int64_t now = NowTicks();
    if (now < State().s_LastRewardTime)
    {
        // The day began in the future: on a device clock set ahead before the trusted time
        // was known. The day starts again now, or no day would ever begin after it.
        State().s_LastRewardTime = now;
        Prefs::SetString(KEY_LAST_REWARD_TIME, std::to_string(now));
        return false;
    }
    // Whole seconds are compared: 79199 elapsed seconds are still the same day, 79200 begin a new
    // one.
    if ((now - State().s_LastRewardTime) / engine::Clock::TICKS_PER_SECOND < DAY_SECONDS)
        return false;
    State().s_LastRewardTime = now;
    Prefs::SetString(KEY_LAST_REWARD_TIME, std::to_string(now));
    return true;
}

// With 21 hours gone since the day's start this gives 3600. The division drops fractions, so the
// final partial second already reads 0.
std::int64_t PropCtrl::GetRewardLeftTime()
{
    const std::int64_t left =
        State().s_LastRewardTime + DAY_SECONDS * engine::Clock::TICKS_PER_SECOND - NowTicks();
    return std::max<std::int64_t>(0, left / engine::Clock::TICKS_PER_SECOND);
}

// Adds the 1-based sheet position of each pool whose day has come, skipping those already listed,
// so repeated calls add no duplicates. With m_ActiveDay 3, the first row joins as 1 once the login
// days reach 3. Nothing is removed here.
void PropCtrl::ActiveRewardPool()
{
    const auto& pools = DataMgr::RewardPools();
    for (std::size_t i = 0; i < pools.size(); ++i)
    {
        const int position = static_cast<int>(i) + 1;
        if (State().s_LoginDays >= pools[i].m_ActiveDay &&
            std::find(State().s_ActiveRewardPool.begin(), State().s_ActiveRewardPool.end(), position) ==
                State().s_ActiveRewardPool.end())
            State().s_ActiveRewardPool.push_back(position);
    }
    SaveList(KEY_ACTIVE_POOLS, State().s_ActiveRewardPool);
}

void PropCtrl::ClearTodayRewardPool()
{
    // Guarantees a slot for each id, since the loop writes by index even if InitRewardData has not
    // filled the vector.
    State().s_TodayRewardPoolCount.resize(REWARD_MAX_AMOUNT, 0);
    for (int n = 1; n <= REWARD_MAX_AMOUNT; ++n)
    {
        Prefs::SetInt(PoolKey(todayStr, n), 0);
        State().s_TodayRewardPoolCount[Index(n)] = 0;
        ClearRewardErrorAmount(n);
    }
}

// An id out of range throws, but a valid id reads 0 while the counters are not loaded yet.
int PropCtrl::TodayCount(int rewardID)
{
    const std::size_t i = Index(rewardID);
    return i < State().s_TodayRewardPoolCount.size() ? State().s_TodayRewardPoolCount[i] : 0;
}

int PropCtrl::LifeCount(int rewardID)
{
    const std::size_t i = Index(rewardID);
    return i < State().s_LifeRewardPoolCount.size() ? State().s_LifeRewardPoolCount[i] : 0;
}

// Returns nothing: it records one payout of the pool, raising the daily and lifetime counters in
// memory and storing the new values.
void PropCtrl::GetRewardID(int rewardID)
{
    const std::size_t i = Index(rewardID);
    State().s_TodayRewardPoolCount.resize(REWARD_MAX_AMOUNT, 0);
    State().s_LifeRewardPoolCount.resize(REWARD_MAX_AMOUNT, 0);
    Prefs::SetInt(PoolKey(todayStr, rewardID), ++State().s_TodayRewardPoolCount[i]);
    Prefs::SetInt(PoolKey(lifeStr, rewardID), ++State().s_LifeRewardPoolCount[i]);
}

void PropCtrl::AddErrorRewardID(int rewardID)
{
    // Called only for its range check; the result is not needed.
    Index(rewardID);
    const std::string key = PoolKey(errorStr, rewardID);
    const int c = Prefs::GetInt(key, 0);
    // The fifth failure of a day also counts one blocked day (10000 each).
    Prefs::SetInt(key, (c + 1) % 100 == 5 ? c + 10001 : c + 1);
}

// The last two digits hold the current failures and the ten-thousands the blocked days. Four
// failures store 4 and the pool stays open; the fifth stores 10005 and blocks it. The daily clear
// leaves 10000, which opens it again, but a third blocked day reaches 30000 and blocks it for
// good.
bool PropCtrl::IsRewardInErrorState(int rewardID)
{
    Index(rewardID);
    const int c = Prefs::GetInt(PoolKey(errorStr, rewardID), 0);
    return c % 100 > 4 || c > 29999;
}

void PropCtrl::ClearRewardErrorAmount(int rewardID)
{
    Index(rewardID);
    const std::string key = PoolKey(errorStr, rewardID);
    // Integer division drops the failures and keeps the blocked days: 20007 becomes 20000.
    Prefs::SetInt(key, Prefs::GetInt(key, 0) / 10000 * 10000);
}

// Ends each value with a semicolon, so 3 and 7 become "3;7;" and an empty list becomes empty text.
// GetList reads this form back.
void PropCtrl::SaveList(std::string_view key, const std::vector<int>& list)
{
    std::string text;
    for (int value : list)
        text += std::to_string(value) + ";";
    Prefs::SetString(key, text);
}

std::vector<int> PropCtrl::GetList(std::string_view key)
{
    std::vector<int> list;
    const std::string text = Prefs::GetString(key, "");
    std::size_t start = 0;
    while (start <= text.size())
    {
        // Without a further semicolon, find returns npos and min cuts the piece at the text's end.
        // For "3;7;" the pieces are "3", "7" and a last empty one, which is skipped.
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string_view piece(text.data() + start, end - start);
        if (!piece.empty())
        {
            // The fallback lies outside the 32-bit range, so the test below drops an unreadable
            // piece along with numbers too large for int.
            const std::int64_t value = MoneyText::ParseInt64(piece, INT64_MIN, key);
            if (value >= INT32_MIN && value <= INT32_MAX)
                list.push_back(static_cast<int>(value));
        }
        start = end + 1;
    }
    return list;
}

void PropCtrl::OnShowRatingPanel()
{
    ++State().s_RatingShowCount;
    Prefs::SetInt(KEY_RATING_SHOW_COUNT, State().s_RatingShowCount);
    Prefs::Save();
}

void PropCtrl::AddPlayAdCounts()
{
    // c is the count before this ad, so 44 stands for the 45th ad and 14 for the 15th, which is
    // reported only during login day 1.
    const int c = Prefs::GetInt(KEY_AD_PLAY_COUNTS, 0);
    Prefs::SetInt(KEY_AD_PLAY_COUNTS, c + 1);
    Prefs::Save();
    if (c == 44)
        GameMain::Upload103("knife_ad_45", "", "", "");
    else if (c == 14 && State().s_LoginDays == 1)
        GameMain::Upload103("knife_ad_15", "", "", "");
}

// Reads the version InitData stored, so players given 1 there answer false and those given 2
// answer true.
bool PropCtrl::IsSuperVersion2()
{
    return Prefs::GetInt(KEY_GAME_VERSION, 0) > 1;
}

} // namespace game
