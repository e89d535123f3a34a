/*
 * Repeats a report at an interval: a polling routine compares the stored time of the last report
 * with the clock, reports when enough seconds have passed and then stores the new time.
 */
#include "gamesdk/protocol19_helper.h"

#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/key.h"
#include "gamesdk/protocol104_helper.h"

namespace GameSdk
{
namespace
{
engine::Handle<Protocol19Helper> s_instance;
}

Protocol19Helper& Protocol19Helper::Instance()
{
    if (Protocol19Helper* helper = s_instance.Get())
        return *helper;
    engine::SceneObject& object = engine::SceneObject::Create(ObjectName);
    engine::KeepAcrossLoads(object);
    Protocol19Helper& helper = object.AddComponent<Protocol19Helper>();
    s_instance = helper;
    return helper;
}

void Protocol19Helper::StartPolling()
{
    _polling.Start(*this, Protocol19Polling());
}

engine::Routine Protocol19Helper::Protocol19Polling()
{
    for (;;)
    {
        // The check precedes the wait, so an overdue report goes out on the first pass. With no
        // stored time it counts as 0, which is overdue.
        if (IsTimeToProtocol19())
        {
            GameSdkManager::Instance().Protocol19();
            // Without this record the next check would report again.
            RecordProtocol19Time(-1);
        }
        co_await engine::WaitRealSeconds(PollSeconds);
    }
}

void Protocol19Helper::RecordProtocol19Time(long long time)
{
    RecordUnixTime(Key::PrefLastUploadProtocol19Time, time);
}

bool Protocol19Helper::IsTimeToProtocol19()
{
    return IsIntervalPassed(Key::PrefLastUploadProtocol19Time, TimeInterval);
}

} // namespace GameSdk
