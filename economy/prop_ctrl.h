/** @file
 * `PropCtrl`: the player's day-to-day state in stored settings. It counts login days, starts
 * a new day once 22 hours have passed on the trusted clock (checked once per launch),
 * activates reward pools as login days accumulate, counts each pool's payouts today and in
 * the lifetime, blocks pools that keep failing, counts ads shown, and keeps the counters the
 * rating prompt and the A/B set-up read.
 *
 * Pool ids run from 1 to `REWARD_MAX_AMOUNT`; an id outside throws std::out_of_range (a
 * caller's error: callers pass ids taken from the sheet).
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game
{

class PropCtrl
{
public:
    static constexpr int REWARD_MAX_AMOUNT = 110;
    /// Seconds from the start of one day to the earliest start of the next: 22 hours.
    static constexpr std::int64_t DAY_SECONDS = 22 * 3600;

    static constexpr const char* todayStr = "today_reward_pool_count_";
    static constexpr const char* lifeStr = "life_reward_pool_count_";
    static constexpr const char* errorStr = "error_reward_pool_count_";

    static constexpr const char* KEY_LOGIN_DAYS = "login_days";
    static constexpr const char* KEY_LAST_LOGIN_TIME = "last_loginTime";
    static constexpr const char* KEY_LAST_REWARD_TIME = "last_reward_Time";
    static constexpr const char* KEY_ACTIVE_POOLS = "s_ActiveRewardPool";
    static constexpr const char* KEY_RATING_SHOW_COUNT = "rating_show_count";
    static constexpr const char* KEY_TODAY_WIN_COUNT = "today_win_count";
    static constexpr const char* KEY_FIRST_DAY_OF_YEAR = "first_dayofyear";
    static constexpr const char* KEY_AD_PLAY_COUNTS = "ad_play_counts";
    static constexpr const char* KEY_GAME_VERSION = "game_version";

    /// The day-to-day state of one start of the game (the game session holds it).
    struct DailyState
    {
        int s_LoginDays = 0;
        int s_RatingShowCount = 0;
        /// Local ticks of the last daily check.
        std::int64_t s_LoginTime = 0;
        /// Local ticks of the start of the current day.
        std::int64_t s_LastRewardTime = 0;
        std::vector<int> s_ActiveRewardPool;
        std::vector<int> s_TodayRewardPoolCount;
        std::vector<int> s_LifeRewardPoolCount;
        bool s_SecondDay = false;
        int s_Version = 2;
        int s_KeyItemAmount = 0;
        int s_KeyMaxLevel = 0;
        int s_TaskStarAmount = 0;
    };
    /// The running game's daily state; throws std::logic_error outside a started game.
    static DailyState& State();

    static void InitData();
    static void CheckRefreshDay();
    static void ForceRefreshDay();
    static bool IsNewDay();
    /// Whole seconds until the next day can begin, at least 0.
    static std::int64_t GetRewardLeftTime();
    static void ActiveRewardPool();
    static void ClearTodayRewardPool();
    static void GetRewardID(int rewardID);
    static void AddErrorRewardID(int rewardID);
    static bool IsRewardInErrorState(int rewardID);
    static void ClearRewardErrorAmount(int rewardID);
    static void SaveList(std::string_view key, const std::vector<int>& list);
    static std::vector<int> GetList(std::string_view key);
    static void OnShowRatingPanel();
    static void AddPlayAdCounts();
    static bool IsSuperVersion2();

    /// Payouts of pool `rewardID` today and in the lifetime (the in-memory counters).
    static int TodayCount(int rewardID);
    static int LifeCount(int rewardID);
    /// Local ticks now on the day clock (`DayClock`): the network time once a service has
    /// answered, else the last daily check counted on with monotonic time. Moving the device
    /// clock either way opens no day.
    static std::int64_t NowTicks();

private:
    /// Reads the stored login time and days, the last reward time and the active pools.
    static void ReadDayState();
    /// A new login day: the day count up, today's counters cleared, the reward pools moved on.
    static void BeginLoginDay();
    /// Stores `now` as the last login time and saves.
    static void StoreLoginTime(std::int64_t now);
    static void InitLogin();
    static void InitRewardData();
    static std::size_t Index(int rewardID);
    static std::int64_t ReadTicks(const char* key);
};

} // namespace game
