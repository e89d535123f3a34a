/*
 * Starts the game's services once per process and then reports named events through the analytics
 * SDK. The first instance to wake sets up language, progress, tables, props and the ledger, and
 * only then the SDK, the ads, the A/B plan and the entrance report, which reads that ledger. The
 * money-user flag and the online-time mark are kept in the game session, so they end with it,
 * while the A/B plan is kept in the stored settings. Focus changes later drive the online-time
 * measurement.
 */
#include "game/game_main.h"

#include "ads/ad_ctrl.h"
#include "economy/local_bonanza.h"
#include "economy/money_panel.h"
#include "economy/prop_ctrl.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/sched/clock.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "foundation/log.h"
#include "game/data_mgr.h"
#include "game/game_session.h"
#include "game/logic_ctrl.h"
#include "gamesdk/game_sdk_manager.h"
#include "ui/language_ctrl.h"

#include <charconv>
#include <climits>

using namespace foundation;
using namespace ui;

namespace game
{
namespace
{
/// The running game's session, which holds the money-user flag and the online-time mark.
GameSession& Session()
{
    return GameSession::Require("GameMain");
}
} // namespace

// Answers false without a session, where `Session()` would throw.
bool GameMain::IsMoneyModel()
{
    const GameSession* session = GameSession::InstanceIfAny();
    return session && session->IsMoneyUser;
}

GameMain::GameMain()
{
    // `LogSecondDay` finds the method by this text, so the two strings must stay equal.
    RegisterMethod("LogSecondDayDelay", &GameMain::LogSecondDayDelay);
}

void GameMain::Awake()
{
    engine::Time::SetTargetFrameRate(60);
    if (!s_Instance)
    {
        s_Instance = this;
    }
    else if (s_Instance.Get() != this)
    {
        // A later instance must leave before the service calls below, or a scene reload would
        // initialise them again.
        engine::Destroy(&GetObject());
        return;
    }
    Log::print("SceneManager.GetActiveScene().name", engine::SceneManager::ActiveSceneName());
    Log::printc("GameMain Init");
    engine::KeepAcrossLoads(GetObject());

    // Process-wide services, strictly in this order.
    LanguageCtrl::Init();
    LogicCtrl::Init();
    DataMgr::Init();
    PropCtrl::InitData();
    LocalBonanza::Init();
    InitSDK();
}

void GameMain::InitSDK()
{
    GameSdk::GameSdkManager* sdk = nullptr;
    // A failed SDK start is only logged; `sdk` stays null and the steps after the SDK block still
    // run.
    try
    {
        sdk = &GameSdk::GameSdkManager::Instance();
    }
    catch (const std::exception& e)
    {
        engine::DebugLog::LogError(std::string("analytics SDK not started: ") + e.what());
    }
    if (sdk)
    {
        sdk->AddInitFinishedListener(
            []
            {
                // Looks the manager up again when the listener fires instead of capturing a
                // pointer to it.
                const GameSdk::GameSdkManager* s = GameSdk::GameSdkManager::InstanceIfAny();
                engine::DebugLog::Log(std::string(" GameSdk Init Finished initFinished = ") +
                                      (s && s->initFinished() ? "True" : "False"));
            });
        Session().IsMoneyUser = !GameSdk::GameSdkManager::IsOrganicUser(true);
        if (!Session().IsMoneyUser)
            StartRoutine(IUpdateChannel());
    }
    // Ads do not depend on the analytics SDK: without it they still run, unreported.
    engine::SceneObject::Create(AdCtrl::OBJECT_NAME).AddComponent<AdCtrl>();
    // Without the SDK an older install still gets its plan, which needs no request.
    InitABTest();
    LogicLog();
}

void GameMain::InitABTest()
{
    // A stored plan is final; -1 stands for none yet.
    if (engine::Prefs::GetInt(KEY_AB_PLAN, -1) >= 0)
        return;
    if (!PropCtrl::IsSuperVersion2())
    {
        engine::Prefs::SetInt(KEY_AB_PLAN, 2);
        return;
    }
    if (GameSdk::GameSdkManager* sdk = GameSdk::GameSdkManager::InstanceIfAny())
        sdk->AbTest(true, &GameMain::AbTestFinish);
}

void GameMain::AbTestFinish(const std::optional<nlohmann::ordered_json>& obj)
{
    const std::optional<std::string> value = GameSdk::GameSdkManager::GetABTestValue(obj);
    Log::printc("abtest resule= ", value.value_or(""));
    // Any value other than "001b", or none, stores plan 1, and that ends later requests too.
    engine::Prefs::SetInt(KEY_AB_PLAN, value == "001b" ? 2 : 1);
}

int GameMain::CashInTenths(float cash)
{
    // Single precision on purpose: 0.7 gives 7 here and 6 in double precision.
    const float tenths = cash / 0.1f;
    // The negated comparison also catches NaN, which gives INT_MIN; casting an out-of-range float
    // to int would be undefined.
    if (!(tenths > -2147483648.0f))
        return INT_MIN; // below the int range
    // The bound is 2^31 because a float cannot hold INT_MAX exactly.
    if (!(tenths < 2147483648.0f))
        return INT_MAX;
    return static_cast<int>(tenths);
}

void GameMain::LogicLog()
{
    const LocalBonanza* ledger = LocalBonanza::InstanceIfAny();
    Upload103("merge_enter", std::to_string(CashInTenths(ledger ? ledger->GetCash() : 0.0f)), "", "");
}

engine::Routine GameMain::IUpdateChannel()
{
    // At most 101 checks, half a second apart, so the watch gives up after about 50 seconds.
    for (int check = 0; check <= 100; ++check)
    {
        Session().IsMoneyUser = !GameSdk::GameSdkManager::IsOrganicUser(true);
        Log::printc("money user", Session().IsMoneyUser);
        if (Session().IsMoneyUser)
        {
            // The panel may already be showing the earlier user type, so it is told of the change.
            if (MoneyPanel* panel = MoneyPanel::InstanceIfAny())
                panel->UpdateUserType();
            co_return;
        }
        co_await engine::WaitSeconds(0.5);
    }
}

void GameMain::Upload103(const std::string& operationCode, const std::string& statisticsObject,
                         const std::string& entrance, const std::string& tabId)
{
    Log::printc("Upload103", operationCode);
    GameSdk::GameSdkManager* sdk = GameSdk::GameSdkManager::InstanceIfAny();
    if (!sdk)
        return;
    sdk->Protocol103(GameSdk::Protocol103Params()
                         .SetOpCode(operationCode)
                         .SetStatisticsObject(statisticsObject)
                         .SetEntrance(entrance)
                         .SetTab(tabId));
}

bool GameMain::IsABPlanB()
{
    // Until a plan is stored the install counts as plan A.
    return engine::Prefs::GetInt(KEY_AB_PLAN, 1) == 2;
}

void GameMain::LogSecondDay()
{
    Invoke("LogSecondDayDelay", 5.0);
}

void GameMain::ResetGameSecond()
{
    Session().dLastExitTime = std::to_string(engine::Clock::NowTicks());
}

// Returns the whole seconds since the mark and moves the mark to now, so a second call measures
// only from the first. Without a mark it returns 0 and sets none.
int GameMain::GetGameSecond()
{
    if (!Session().dLastExitTime || Session().dLastExitTime->empty())
        return 0;
    std::int64_t then = 0;
    // A copy, because the mark is overwritten below while `ptr` is still compared with this text.
    const std::string text = *Session().dLastExitTime;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), then);
    const bool parsed = ec == std::errc{} && ptr == text.data() + text.size();
    const std::int64_t now = engine::Clock::NowTicks();
    Session().dLastExitTime = std::to_string(now);
    // An unreadable mark gives 0, but it has already been replaced, so the next call can measure.
    if (!parsed)
        return 0;
    return static_cast<int>((now - then) / engine::Clock::TICKS_PER_SECOND);
}

void GameMain::OnApplicationFocus(bool focused)
{
    if (focused)
    {
        ResetGameSecond();
        return;
    }
    const int n = GetGameSecond();
    // Reports whole minutes: 125 seconds sends "2". Shorter stays send nothing and are not carried
    // over.
    if (n >= 60)
        Upload103("merge_online", std::to_string(n / 60), "", "");
}

} // namespace game
