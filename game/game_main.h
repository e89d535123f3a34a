/** @file
 * `GameMain`: the process start. The first instance initialises the process-wide services in
 * a fixed order, survives scene loads, watches for the install turning into a money user, and
 * reports online time when the app loses focus. Later instances (every scene reload) remove
 * themselves. `Upload103` is the one way the game reports a named event.
 */
#pragma once

#include "engine/core/component.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace game
{

class GameMain : public engine::Component
{
public:
    static constexpr bool bOpenLog = false;
    static constexpr const char* KEY_AB_PLAN = "ABPlan";
    static inline engine::Handle<GameMain> s_Instance;
    /// The running scene's `GameMain` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static GameMain& Instance()
    {
        if (GameMain* found = s_Instance.Get())
            return *found;
        throw std::logic_error("GameMain: the running scene has none");
    }
    /// The running scene's `GameMain`, or nullptr when the scene has none.
    static GameMain* InstanceIfAny() { return s_Instance.Get(); }
    // `IsMoneyUser` and `dLastExitTime` live in the game session (`GameSession`).

    GameMain();

    static void Upload103(const std::string& operationCode, const std::string& statisticsObject,
                          const std::string& entrance, const std::string& tabId);
    /// The running game's money-user flag (false outside a started game).
    static bool IsMoneyModel();
    static bool IsABPlanB();
    /// The cash balance in tenths as the entrance report gives it: the single-precision
    /// quotient by 0.1, truncated (1.5 gives 15).
    static int CashInTenths(float cash);
    void LogSecondDay();
    static void ResetGameSecond();
    static int GetGameSecond();

protected:
    void Awake() override;
    void OnApplicationFocus(bool focused) override;

private:
    void InitSDK();
    /// Decides the A/B plan once per install ("ABPlan": 1 = plan A, 2 = plan B).
    void InitABTest();
    static void AbTestFinish(const std::optional<nlohmann::ordered_json>& obj);
    /// The entrance report "merge_enter" with the cash balance in tenths.
    void LogicLog();
    engine::Routine IUpdateChannel();
    void LogSecondDayDelay() {}
};

} // namespace game
