/** @file
 * `GameMain`: the process start. The first instance initialises the process-wide services in
 * a fixed order, survives scene loads, watches for the install turning into a money user, and
 * reports online time when the app loses focus. Later instances (every scene reload) remove
 * themselves. `Upload103` is the one way the game reports a named event.
 */
#pragma once

#include "engine/core/component.h"

#include <optional>
#include <string>

namespace game
{

class GameMain : public engine::Component
{
public:
    static constexpr bool bOpenLog = false;
    static inline engine::Handle<GameMain> s_Instance;
    static inline bool IsMoneyUser = false;
    /// Local tick count (decimal) when the online-time measurement last started.
    static inline std::optional<std::string> dLastExitTime;

    GameMain();

    static void Upload103(const std::string& operationCode, const std::string& statisticsObject,
                          const std::string& entrance, const std::string& tabId);
    static bool IsMoneyModel() { return IsMoneyUser; }
    static bool IsABPlanB();
    void LogSecondDay();
    static void ResetGameSecond();
    static int GetGameSecond();

protected:
    void Awake() override;
    void OnApplicationFocus(bool focused) override;

private:
    void InitSDK();
    engine::Routine IUpdateChannel();
    void LogSecondDayDelay() {}
};

} // namespace game
