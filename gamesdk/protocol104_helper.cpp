#include "gamesdk/protocol104_helper.h"

#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/key.h"
#include "gamesdk/protocol_params.h"

#include <algorithm>
#include <climits>

namespace GameSdk
{
namespace
{
engine::Handle<Protocol104Helper> s_instance;
}

long long NowUnixSeconds()
{
    // Integer division drops the milliseconds: 1999 ms gives 1 s.
    return engine::Clock::UnixMilliseconds() / 1000;
}

void RecordUnixTime(const char* key, long long time)
{
    if (time < 0)
        time = NowUnixSeconds();
    // The store keeps 32-bit ints: Unix seconds fit until 2038.
    engine::Prefs::SetInt(key, static_cast<int>(std::min<long long>(time, INT_MAX)));
}

bool IsIntervalPassed(const char* key, long long interval)
{
    // A missing key reads as 0, so the first check passes at once. The comparison is strict: with
    // an interval of 28800, a difference of 28800 does not pass and 28801 does.
    return NowUnixSeconds() - engine::Prefs::GetInt(key, 0) > interval;
}

Protocol104Helper& Protocol104Helper::Instance()
{
    if (Protocol104Helper* helper = s_instance.Get())
        return *helper;
    engine::SceneObject& object = engine::SceneObject::Create(ObjectName);
    engine::KeepAcrossLoads(object);
    Protocol104Helper& helper = object.AddComponent<Protocol104Helper>();
    s_instance = helper;
    return helper;
}

void Protocol104Helper::StartPolling()
{
    _polling.Start(*this, Protocol104Polling());
}

engine::Routine Protocol104Helper::Protocol104Polling()
{
    for (;;)
    {
        if (IsTimeToProtocol104())
        {
            Protocol104ForRetention();
            // Runs even when an id was missing and nothing was sent, so the next attempt waits the
            // full interval instead of coming at the next check.
            RecordProtocol104Time(-1);
        }
        co_await engine::WaitRealSeconds(PollSeconds);
    }
}

void Protocol104Helper::RecordProtocol104Time(long long time)
{
    RecordUnixTime(Key::PrefLastUploadProtocol104Time, time);
}

bool Protocol104Helper::IsTimeToProtocol104()
{
    return IsIntervalPassed(Key::PrefLastUploadProtocol104Time, TimeInterval);
}

void Protocol104Helper::Protocol104ForRequest(const std::string& sId, const std::string& statusCode,
                                              const std::string& exceptionInfo)
{
    GameSdkManager::Instance().Protocol104(Protocol104Params()
                                               .SetOpCode(Protocol104Params::OpCodeRequest)
                                               .SetEntrance(sId)
                                               .SetRelevanceObject(statusCode)
                                               .SetMark(exceptionInfo));
}

void Protocol104Helper::Protocol104ForRetention()
{
    if (!NeedProtocol104ForRetention())
        return;
    GameSdkManager::Instance().Protocol104(
        Protocol104Params()
            .SetOpCode(Protocol104Params::OpCodeRetention)
            .SetEntrance(engine::Prefs::GetString(Key::Protocol104Sid))
            .SetPosition(engine::Prefs::GetString(Key::Protocol104FilterId))
            .SetTab(engine::Prefs::GetString(Key::Protocol104AbtestId)));
}

bool Protocol104Helper::NeedProtocol104ForRetention()
{
    using engine::Prefs;
    // One empty id is enough to hold the report back, so it never goes out with a partial group.
    return !Prefs::GetString(Key::Protocol104Sid).empty() &&
           !Prefs::GetString(Key::Protocol104FilterId).empty() &&
           !Prefs::GetString(Key::Protocol104AbtestId).empty();
}

void Protocol104Helper::SaveDataForRetention(const std::string& sid, const std::string& filterId,
                                             const std::string& abtestId)
{
    engine::Prefs::SetString(Key::Protocol104Sid, sid);
    engine::Prefs::SetString(Key::Protocol104FilterId, filterId);
    engine::Prefs::SetString(Key::Protocol104AbtestId, abtestId);
}

} // namespace GameSdk
