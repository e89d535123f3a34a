/*
 * Fixes a UTC base time once and derives later times by adding the engine's real time elapsed
 * since then. Init either sends two requests or takes the device's time at once; each result ends
 * in OnTimeFetched, where the first usable one sets the base and triggers the event. The base
 * passes through LimitUtcTime, which shares a stored maximum with later runs. A count of requests
 * decides when failures have used up the services and the device's time must stand in.
 */
#include "net/date_time_manager.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/sched/clock.h"
#include "engine/sched/time.h"
#include "foundation/game_data.h"
#include "net/text_downloader.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>

using namespace foundation;

namespace net
{

namespace
{
// The whole text must be one decimal number: "12a", " 12", an empty text and a value too large for
// 64 bits are refused. A refused text may still have changed value ("12a" leaves 12), so callers
// must check the result first.
bool ParseInt64(const std::string& text, std::int64_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

/// A time service's answer as JSON; an answer that is not JSON, or nests deeper than a real
/// one ever does, is refused with a warning naming the reason.
nlohmann::json ReadAnswer(const char* reader, const std::string& text)
{
    std::string why;
    auto json = engine::ParseReceivedJson<nlohmann::json>(text, &why);
    if (json.is_discarded())
        engine::DebugLog::LogWarning(std::string("DateTimeManager.") + reader + ": answer refused, " + why);
    return json;
}
} // namespace

// Hands out the pointer itself, so that callbacks can test for an instance without creating one,
// as Instance() would.
std::unique_ptr<DateTimeManager>& DateTimeManager::sInstance()
{
    static std::unique_ptr<DateTimeManager> instance;
    return instance;
}

DateTimeManager& DateTimeManager::Instance()
{
    auto& instance = sInstance();
    if (!instance)
    {
        // Stored before Init runs, so code reached from Init that looks up the instance finds this
        // one.
        instance.reset(new DateTimeManager());
        instance->Init();
    }
    return *instance;
}

void DateTimeManager::ResetForNewRun()
{
    // The handler is kept inside the instance, so it has to be unregistered before the instance is
    // destroyed.
    if (auto& instance = sInstance())
        EventDispatcher<>::RemoveOnClear(instance->mOnClear);
    sInstance().reset();
}

void DateTimeManager::Init()
{
    if (SERVER_ENABLE)
    {
        FetchTimeFromWorldTimeApi();
        FetchTimeFromWorldClockApi();
    }
    else
    {
        // While the flag is set, OnTimeFetched leaves mServerUnixTime at 0, so IsServerTime()
        // stays false for a device time.
        mUsingDeviceTime = true;
        OnTimeFetched(GetLocalUtcTime());
        mUsingDeviceTime = false;
    }
    // Refreshes the stored last time whenever the dispatcher is cleared (a scene ends).
    mOnClear = []
    {
        // Called for its side effect: the guard stores the time when it exceeds the stored one.
        if (auto& instance = sInstance())
            instance->GetLocalUtcTime();
    };
    EventDispatcher<>::AddOnClear(nullptr, mOnClear);
}

std::int64_t DateTimeManager::GetUtcSeconds() const
{
    if (!IsTimeFetched())
        return 0;
    // With a base of 1000 fetched at real time 12.5, a call at 15.2 gives 1000 + floor(2.7) =
    // 1002.
    return mUnixTime + static_cast<std::int64_t>(std::floor(engine::Time::RealTime() - mStartUpSeconds));
}

std::int64_t DateTimeManager::GetUniversalTime() const
{
    if (!IsTimeFetched())
        return ZERO_TIME;
    const double seconds = engine::Time::RealTime() - mStartUpSeconds;
    return mUtcTime + static_cast<std::int64_t>(seconds * engine::Clock::TICKS_PER_SECOND);
}

std::int64_t DateTimeManager::GetServerUniversalTime() const
{
    if (!IsServerTime())
        return ZERO_TIME;
    const double seconds = engine::Time::RealTime() - mStartUpSeconds;
    // Counts from the service's own answer, not mUnixTime: if the answer was 4000 and the stored
    // last time 5000, this starts at 4000 while GetUniversalTime starts at 5000.
    return UTC_START + mServerUnixTime * engine::Clock::TICKS_PER_SECOND +
           static_cast<std::int64_t>(seconds * engine::Clock::TICKS_PER_SECOND);
}

std::int64_t DateTimeManager::GetLocalUtcTime()
{
    const std::int64_t ticks = engine::Clock::UtcNowTicks();
    return LimitUtcTime((ticks - UTC_START) / engine::Clock::TICKS_PER_SECOND);
}

// With a running estimate of 1005 and a stored time of 1010, an input of 990 is first raised to
// 1005 and then gives 1010, storing nothing. An input of 1020 is stored and returned. Before a
// fetch the estimate is 0 and has no effect.
std::int64_t DateTimeManager::LimitUtcTime(std::int64_t unixTime)
{
    const std::int64_t current = GetUtcSeconds();
    if (unixTime < current)
        unixTime = current;
    GameData& gd = GameData::Instance();
    std::int64_t last = gd.HasKey(KEY_LAST_UTC_TIME) ? gd.GetLong(KEY_LAST_UTC_TIME, 0) : 0;
    if (last > MAX_UNIX_TIME) // a bad answer stored by an older build: unreadable, not a floor for ever
        last = 0;
    if (last < unixTime)
    {
        gd.SetLong(KEY_LAST_UTC_TIME, unixTime);
        return unixTime;
    }
    return last;
}

void DateTimeManager::AddOnTimeFetchedListener(engine::SceneObject* owner, TimeFetchedEvent::Func callback)
{
    TimeFetchedEvent::Add(EVENT_TIME_FETCHED, owner, std::move(callback));
}

void DateTimeManager::FetchTimeFromWorldTimeApi()
{
    if (IsTimeFetched())
        return;
    // Raised before the request goes out, because OnTimeFetched lowers it for a failed answer.
    ++mServerVisitCount;
    TextDownloader::DownloadText(
        WORLD_TIME_API,
        [](std::optional<std::string> text)
        {
            // The answer may arrive after ResetForNewRun, so the instance is looked up then
            // instead of being captured.
            if (auto& instance = sInstance())
                instance->OnTimeFetched(ReadWorldTimeAnswer(text));
        },
        SERVER_TIMEOUT, TIME_ANSWER_MAX_BYTES);
}

void DateTimeManager::FetchTimeFromWorldClockApi()
{
    if (IsTimeFetched())
        return;
    ++mServerVisitCount;
    TextDownloader::DownloadText(
        WORLD_CLOCK_API,
        [](std::optional<std::string> text)
        {
            if (auto& instance = sInstance())
                instance->OnTimeFetched(ReadWorldClockAnswer(text));
        },
        SERVER_TIMEOUT, TIME_ANSWER_MAX_BYTES);
}

std::int64_t DateTimeManager::ReadWorldTimeAnswer(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return 0;
    const auto json = ReadAnswer("ReadWorldTimeAnswer", *text);
    if (!json.is_object())
        return 0;
    auto it = json.find("unixtime");
    if (it == json.end())
        return 0;
    // The field's text is read, whether the service sends a number or a string of one.
    const std::string field = it->is_string() ? it->get<std::string>() : it->dump();
    std::int64_t value = 0;
    // A fraction or exponent in the field stops the parse early and counts as a failed answer, as
    // does null.
    return ParseInt64(field, value) ? value : 0;
}

std::int64_t DateTimeManager::ReadWorldClockAnswer(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return 0;
    const auto json = ReadAnswer("ReadWorldClockAnswer", *text);
    if (!json.is_object())
        return 0;
    auto it = json.find("currentDateTime");
    if (it == json.end() || !it->is_string())
        return 0;
    // The fixed digit counts keep the std::stoi calls below within range; a time with seconds does
    // not match.
    static const std::regex form(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})Z$)");
    std::smatch m;
    const std::string value = it->get<std::string>();
    if (!std::regex_match(value, m, form))
        return 0;
    const int year = std::stoi(m[1]), month = std::stoi(m[2]), day = std::stoi(m[3]);
    const int hour = std::stoi(m[4]), minute = std::stoi(m[5]);
    static constexpr int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes DAYS. The table allows 29 days in February, and the
    // leap test below settles that case: 2000-02-29 passes, 1900-02-29 does not.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DAYS[month - 1] || hour > 23 || minute > 59)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap)
        return 0;
    const std::int64_t ticks = engine::Clock::FromCivil(year, month, day, hour, minute);
    // A date before 1970 comes out negative, which OnTimeFetched counts as a failure.
    return (ticks - UTC_START) / engine::Clock::TICKS_PER_SECOND;
}

void DateTimeManager::OnTimeFetched(std::int64_t unixTime)
{
    // The first usable answer wins; a later one changes nothing.
    if (IsTimeFetched())
        return;
    if (unixTime > 0 && unixTime <= MAX_UNIX_TIME)
    {
        if (!mUsingDeviceTime)
            mServerUnixTime = unixTime;
        mUnixTime = LimitUtcTime(unixTime);
        // The upper bound on seconds keeps this product and sum within 64 bits. Base and start
        // time are both set before the event, so listeners can already call the getters.
        mUtcTime = UTC_START + mUnixTime * engine::Clock::TICKS_PER_SECOND;
        mStartUpSeconds = engine::Time::RealTime();
        if (sDbg)
            engine::DebugLog::Log("DateTimeManager.OnTimeFetched: utc time=" + std::to_string(mUnixTime));
        TimeFetchedEvent::Trigger(EVENT_TIME_FETCHED, mUtcTime);
        return;
    }
    // With two requests out, the first failure sees 2 and waits for the other; the second sees 1
    // and falls back to the device. Should that time be refused too, the nested call sees 0 and
    // the recursion ends.
    const int before = mServerVisitCount--;
    if (before == 1)
    {
        if (sDbg)
            engine::DebugLog::Log("DateTimeManager: all server failed, use local UTC time instead.");
        mUsingDeviceTime = true;
        OnTimeFetched(GetLocalUtcTime());
        mUsingDeviceTime = false;
    }
}

std::int64_t DateTimeManager::FromTickString(const std::string& s)
{
    std::int64_t ticks = 0;
    // The 0 given for unreadable text counts as expired in IsExpired.
    return ParseInt64(s, ticks) ? ticks : 0;
}

bool DateTimeManager::IsExpired(std::int64_t baseTime, std::int64_t curTime, double days)
{
    if (baseTime <= 0)
        return true;
    const auto span =
        static_cast<std::int64_t>(std::llround(days * static_cast<double>(engine::Clock::TICKS_PER_DAY)));
    // The comparison is strict, so the exact end of the span is not yet expired. Days may be
    // fractional: 0.5 adds 432000000000 ticks.
    return baseTime + span < curTime;
}

} // namespace net
