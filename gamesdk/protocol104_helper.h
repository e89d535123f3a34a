/** @file
 * `Protocol104Helper`: the A/B statistics reports (protocol 104). It reports each A/B request
 * ("ab_request"), keeps the user's A/B group of the last successful answer, and reports that
 * group for retention statistics ("ab_retention") at the start of each run and then every 8
 * hours while the app runs (checked every 60 seconds of real time).
 *
 * The single instance sits on its own kept scene object "Protocol104Helper".
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/owned_routine.h"
#include "engine/sched/routine.h"

#include <string>

namespace GameSdk
{

class Protocol104Helper : public engine::Component
{
public:
    /// Seconds between two retention reports (8 hours).
    static constexpr int TimeInterval = 28800;
    /// Real seconds between two checks of the polling routine.
    static constexpr double PollSeconds = 60.0;
    static constexpr const char* ObjectName = "Protocol104Helper";

    static Protocol104Helper& Instance();

    /// Starts the polling routine (again, when it runs already).
    void StartPolling();
    /// Stores `time` (Unix seconds; negative: now) as the last retention check.
    static void RecordProtocol104Time(long long time);
    static bool IsTimeToProtocol104();
    static void Protocol104ForRequest(const std::string& sId, const std::string& statusCode,
                                      const std::string& exceptionInfo);
    static void Protocol104ForRetention();
    static bool NeedProtocol104ForRetention();
    static void SaveDataForRetention(const std::string& sid, const std::string& filterId,
                                     const std::string& abtestId);

private:
    engine::Routine Protocol104Polling();
    /// One polling at a time: starting it again restarts it.
    engine::OwnedRoutine _polling;
};

/// Unix seconds now (whole seconds of the UTC clock), as the time records keep them.
long long NowUnixSeconds();
/// Stores a Unix time in seconds under `key` (negative: now), kept within the stored int's range.
void RecordUnixTime(const char* key, long long time);
/// Whether more than `interval` seconds passed since the time stored under `key` (0 when absent).
bool IsIntervalPassed(const char* key, long long interval);

} // namespace GameSdk
