/** @file
 * `Protocol19Helper`: repeats the app-start protocol 19 every 8 hours while the app runs
 * (checked every 60 seconds of real time). The single instance sits on its own kept scene
 * object "Protocol19Helper".
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/owned_routine.h"
#include "engine/sched/routine.h"

namespace GameSdk
{

class Protocol19Helper : public engine::Component
{
public:
    /// Seconds between two protocol 19 reports (8 hours).
    static constexpr int TimeInterval = 28800;
    static constexpr double PollSeconds = 60.0;
    static constexpr const char* ObjectName = "Protocol19Helper";

    static Protocol19Helper& Instance();

    void StartPolling();
    /// Stores `time` (Unix seconds; negative: now) as the last protocol 19.
    static void RecordProtocol19Time(long long time);
    static bool IsTimeToProtocol19();

private:
    engine::Routine Protocol19Polling();
    /// One polling at a time: starting it again restarts it.
    engine::OwnedRoutine _polling;
};

} // namespace GameSdk
