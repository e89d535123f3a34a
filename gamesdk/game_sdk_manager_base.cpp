/*
 * Starts the SDK, gathers device and install facts, and turns report objects into the bodies that
 * are posted to the server. Init reads the configuration, then the base information, then asks for
 * the advertising id; the arrival of that id, or its time-out, marks start-up as finished. A
 * report goes from SchedulePostData through JsonToData and EncryptData to the PostScheduler, which
 * Update drives every frame. PostData sends one body and tells its callback how that went. The
 * version codes, the install date and the open counter are kept in engine::Prefs and so outlast
 * the run.
 */
#include "gamesdk/game_sdk_manager_base.h"

#include "engine/core/debug_log.h"
#include "engine/core/received_json.h"
#include "engine/core/scene_object.h"
#include "engine/net/web_request.h"
#include "engine/platform/attribution.h"
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "engine/sched/clock.h"
#include "engine/sched/time.h"
#include "engine/store/prefs.h"
#include "gamesdk/apps_flyer_tracker_callbacks.h"
#include "gamesdk/cipher.h"
#include "gamesdk/key.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/sdk_config.h"
#include "gamesdk/sdk_json.h"
#include "gamesdk/sdk_log.h"
#include "gamesdk/sdk_utils.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

using namespace foundation;

namespace GameSdk
{
namespace
{
// Shared by the whole process. It has to be set before Init, which reads it while gathering the
// base information and the advertising id.
bool s_hostBridge = GameSdkManagerBase::HostBridgeByDefault;

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

std::string TimeSinceStart()
{
    return Seconds(engine::Time::RealTime());
}

/// The short date form of the invariant culture ("d"): MM/dd/yyyy.
std::string ShortDate(std::int64_t ticks)
{
    // ParseShortDate reads the same order, month first, so the two have to change together: 5
    // March is written as 03/05 and the year.
    const engine::CivilTime t = engine::Clock::ToCivil(ticks);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.month, t.day, t.year);
    return text;
}

/// Ticks at 00:00 of a short date (one or two digits for month and day), none when the text
/// is not one.
std::optional<std::int64_t> ParseShortDate(std::string_view text)
{
    int parts[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i)
    {
        // The first two parts end at a slash and the third takes all the rest, so a further slash
        // or trailing text lands in the year and is refused below.
        const std::size_t end = i < 2 ? text.find('/', at) : text.size();
        if (end == std::string_view::npos || end == at)
            return std::nullopt;
        const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + end, parts[i]);
        // The whole part has to be digits: "1x" stops from_chars before the end and makes the text
        // no date.
        if (ec != std::errc() || ptr != text.data() + end)
            return std::nullopt;
        at = end + 1;
    }
    const int month = parts[0], day = parts[1], year = parts[2];
    // from_chars accepts a minus sign, so the lower bounds also turn away negative numbers.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999)
        return std::nullopt;
    return engine::Clock::FromCivil(year, month, day);
}

// Compact form, with other than ASCII characters kept as UTF-8. Invalid bytes become U+FFFD where
// the default would throw, so one damaged text does not keep a report from being written.
std::string JsonText(const Json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

GameSdkManagerBase::GameSdkManagerBase()
{
    // Both are called by name: the host answers with AdIdMessage, which GetAdId passes to it, and
    // Invoke starts the time-out by its method name. The names have to match those used there.
    RegisterMessage(AdIdMessage, &GameSdkManagerBase::OnGoogleAdId);
    RegisterMethod("OnGoogleAdIdTimeout", &GameSdkManagerBase::OnGoogleAdIdTimeout);
}

// Defined here, where post_scheduler.h is included, because destroying the owned scheduler needs
// its complete type.
GameSdkManagerBase::~GameSdkManagerBase() = default;

void GameSdkManagerBase::SetHostBridgeEnabled(bool enabled)
{
    s_hostBridge = enabled;
}

bool GameSdkManagerBase::IsHostBridgeEnabled()
{
    return s_hostBridge;
}

// --- Start-up -------------------------------------------------------------------------------

void GameSdkManagerBase::Init()
{
    if (mInitStarted)
        return;
    SdkLog::Info(
        []
        {
            return "[Notice] ----------- GameSdk Init Started ----------- time=" + TimeSinceStart() +
                   " persistentDataPath=" + engine::AppPaths::PersistentDataPath().string();
        });
    // Counted before the configuration is read, so a run whose Init throws is counted too.
    AddUserOpenCount(1);
    // The SDK keeps posting while the app is in the background: its timers count real time,
    // and the engine's loop keeps running frames while paused.
    mInitStarted = true;
    // Made before OnInit, because without the host bridge start-up finishes inside GetAdId, and
    // CheckSpecialProtocols does nothing while there is no scheduler. The virtual call reaches the
    // derived class because Init runs after construction, not from the constructor.
    mScheduler = std::make_unique<PostScheduler>(*this, MakeStartOfRunProtocols());
    CheckInstallInfo();
    // May throw. OnInit is then skipped and start-up does not finish, and since mInitStarted is
    // already set a second Init returns at once.
    GetConfig();
    OnInit();
}

// The order counts: GetBaseInfo replaces mBaseInfo as a whole, so an advertising id written
// earlier would be lost, and InitAppsFlyer reads the package name from it. Without the host bridge
// the finish listeners run inside GetAdId, before InitAppsFlyer.
void GameSdkManagerBase::OnInit()
{
    GetBaseInfo();
    GetAdId();
    InitAppsFlyer();
}

void GameSdkManagerBase::GetConfig()
{
    const auto text = SdkConfig::LoadText();
    if (!text)
        throw std::runtime_error("Cannot load GameSDK/Resources/config.json");
    Json config = ParseReceivedJson<Json>(*text); // bounded nesting, as for the command line's check
    if (config.is_discarded() || !config.is_object())
        throw std::runtime_error(
            "Cannot load GameSDK/Resources/config.json: the configuration is not a JSON object");
    // Replaced only after the checks, so a refused text leaves the previous configuration as it
    // was.
    mConfig = std::move(config);

    const auto number = [this](const char* key)
    {
        const auto it = mConfig.find(key);
        if (it == mConfig.end() || !it->is_number())
            return 0;
        // Seconds and counts: a negative value means none, a huge one is kept in range.
        const double value = it->get<double>();
        // The range is limited before the cast, since converting a double that does not fit an int
        // is undefined: -5 gives 0, 2.7 gives 2 and 5e12 gives 1000000000.
        return value <= 0.0 ? 0 : value >= 1e9 ? 1000000000 : static_cast<int>(value);
    };
    // Only the JSON value true switches a flag on; an absent member, the text "true" or the number
    // 1 leaves it off.
    const auto flag = [this](const char* key)
    {
        const auto it = mConfig.find(key);
        return it != mConfig.end() && it->is_boolean() && it->get<bool>();
    };
    mServer = ConfigString("server");
    // Ends with a slash because DoPostData appends the timestamp directly. It contains the token,
    // so log lines use LoggableUrl instead.
    mServerPath = mServer + "/" + ConfigString("project") + "/" + ConfigString("token") + "/";
    mDesKey = ConfigString("key");
    mPostDataTimeoutSeconds = number("postTimeout");
    mGoogleAdIdTimeoutSeconds = number("googleAdIdTimeout");
    mMultipleDataLimit = number("multipleDataLimit");
    mAndroidLibraryRoot = ConfigString("androidLibraryRoot");
    mAppsflyerDevKey = ConfigString("appsflyerDevKey");
    mAppsFlyerDebug = flag("appsflyerDebug");
    mSdkPackageName = ConfigString("androidSdkPackageName");
    mInitBonanzaAuto = flag("initBonanzaAuto");
    mShowGameSdkUnencryptedData = flag("showGameSdkUnencryptedData");
    // Comes after mServer and mDesKey are set, since IsEncrypting looks at the server address. A
    // server that takes plain bodies needs no key, so none is checked for it.
    if (IsEncrypting())
        SdkConfig::CheckDesKey("key", mDesKey);
}

// An absent member and one that is not a string both read as an empty text, so a caller cannot
// tell them from a setting that is empty.
std::string GameSdkManagerBase::ConfigString(std::string_view key) const
{
    const auto it = mConfig.find(key);
    return it != mConfig.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string GameSdkManagerBase::PhoneInfoClass() const
{
    return mAndroidLibraryRoot + engine::HostApplication::PHONE_INFO_CLASS_SUFFIX;
}

void GameSdkManagerBase::GetBaseInfo()
{
    if (s_hostBridge)
    {
        try
        {
            const engine::JavaValue answer = engine::Platform::Host().CallStatic(
                PhoneInfoClass(), engine::HostApplication::BASE_INFOS_METHOD,
                {SdkUtils::GetCurrentActivity()});
            // The answer is checked and completed in a local object; mBaseInfo changes only once
            // nothing can fail any more.
            Json info = engine::ParseReceivedJson<Json>(engine::AsString(answer));
            // Thrown here so that a malformed answer takes the same way out as a failed call, to
            // the development values.
            if (!info.is_object())
                throw engine::JavaCallError("the base information is not a JSON object");
            // A copy, since the next line overwrites the member. The text "13" and the number 13
            // both become android-13.
            const Json os = info.contains("osVersion") ? info["osVersion"] : Json();
            info["osVersion"] = "android-" + (os.is_string() ? os.get<std::string>() : JsonText(os));
            mBaseInfo = std::move(info);
        }
        catch (const engine::JavaCallError& e)
        {
            engine::DebugLog::LogError(std::string("GameSdk: the host gave no base information (") +
                                       e.what() + "); using the development values");
            BuildDevelopmentBaseInfo();
        }
    }
    else
        BuildDevelopmentBaseInfo();
    // Applied after either source, so a configured name wins over both. The reports and
    // InitAppsFlyer read it from here.
    if (!mSdkPackageName.empty())
        mBaseInfo["packageName"] = mSdkPackageName;
}

// Used when the host bridge is off and when the host's answer cannot be used. The identifiers and
// names come from the host object, the rest is fixed, and the member names have to match those the
// reports look up.
void GameSdkManagerBase::BuildDevelopmentBaseInfo()
{
    const engine::HostApplication& host = engine::Platform::Host();
    Json info = Json::object();
    info["country"] = "cn";
    info["language"] = "zh";
    info["osVersion"] = "macOS";
    info["rom"] = "macOS";
    info["userId"] = host.Device().uniqueId;
    info["phoneModel"] = host.Device().model;
    info["phoneOrTablet"] = 1;
    info["adId"] = Key::AdIdUnavailable;
    info["packageName"] = host.App().packageName;
    info["versionName"] = host.App().versionName;
    // A text rather than a number; BuildAbTestParams reads both forms.
    info["versionCode"] = "1";
    mBaseInfo = std::move(info);
}

void GameSdkManagerBase::GetAdId()
{
    // With no bridge there is no answer to wait for: the id is delivered as unavailable at once,
    // which finishes start-up before this method returns.
    if (!s_hostBridge)
    {
        OnGoogleAdId(Key::AdIdUnavailable);
        return;
    }
    // Filled in before asking, so a report built while the answer is awaited carries the marker
    // and not a null. DidInitGoogleAdId stays false, and that is what shows the time-out that no
    // answer came.
    mGoogleId = Key::AdIdUnavailable;
    mBaseInfo["adId"] = Key::AdIdUnavailable;
    SdkLog::Info([] { return "Start to get google ad id, time=" + TimeSinceStart(); });
    try
    {
        // The call only starts the request. The host gets the object and message names and
        // delivers the id later through OnGoogleAdId.
        engine::Platform::Host().CallStatic(
            PhoneInfoClass(), engine::HostApplication::ADVERTISING_ID_METHOD,
            {SdkUtils::GetCurrentActivity(), std::string(ObjectName), std::string(AdIdMessage)});
    }
    catch (const engine::JavaCallError& e)
    {
        // The time-out below still finishes start-up.
        engine::DebugLog::LogError(std::string("GameSdk: the advertising id cannot be asked for: ") +
                                   e.what());
    }
    Invoke("OnGoogleAdIdTimeout", mGoogleAdIdTimeoutSeconds);
}

// Reached from the host's message, from the time-out and directly from GetAdId without the bridge.
// An id that arrives after the time-out still replaces the marker in mBaseInfo, while
// CheckSdkInitFinished does not finish start-up a second time.
void GameSdkManagerBase::OnGoogleAdId(const std::string& id)
{
    const std::string adId = id.empty() ? std::string(Key::AdIdUnavailable) : id;
    SdkLog::Info(
        [&] {
            return "[Notice] ----------- GameSdk OnGoogleAdId ----------- id=" + adId +
                   " time=" + TimeSinceStart();
        });
    mGoogleId = adId;
    DidInitGoogleAdId = true;
    mBaseInfo["adId"] = adId;
    CheckSdkInitFinished();
}

void GameSdkManagerBase::OnGoogleAdIdTimeout()
{
    // The timer is not cancelled when the id arrives; this test keeps a late time-out from
    // overwriting a real id with the marker.
    if (!DidInitGoogleAdId)
        OnGoogleAdId(Key::AdIdUnavailable);
}

void GameSdkManagerBase::CheckSdkInitFinished()
{
    // The first condition lets start-up finish only once; the second holds it back, with the
    // bridge on, while no id or marker is set.
    if (mInitFinished || (s_hostBridge && mGoogleId.empty()))
        return;
    // Set before the hook runs, so that a listener added from inside it is run at once instead of
    // waiting for an event that has already happened.
    mInitFinished = true;
    SdkLog::Info(
        [] { return "[Notice] ----------- GameSdk Init Finished ----------- time=" + TimeSinceStart(); });
    OnSdkInitFinished();
}

void GameSdkManagerBase::CheckInstallInfo()
{
    using engine::Prefs;
    const int code = GetAppVersionCode(engine::Platform::Host().App().versionName);
    // Written once and then kept: the version of the first start, which IsUpgradeUser compares
    // with.
    if (!Prefs::HasKey(Key::PrefFirstAppVersionCode))
        Prefs::SetInt(Key::PrefFirstAppVersionCode, code);
    const int current = Prefs::GetInt(Key::PrefCurrentAppVersionCode, 0);
    // The stored code is 0 on a first run, so 0 becomes the last version. An update from 1.2.3 to
    // 1.2.4 stores 1002003 as the last and 1002004 as the current one.
    if (code != current)
    {
        Prefs::SetInt(Key::PrefLastAppVersionCode, current);
        Prefs::SetInt(Key::PrefCurrentAppVersionCode, code);
    }

    // Cut to midnight, like the parsed install date, so that the difference between them is a
    // count of whole days.
    const std::int64_t todayTicks = engine::Clock::DateOf(engine::Clock::NowTicks());
    const std::string today = ShortDate(todayTicks);
    if (Prefs::GetString(Key::PrefInstallDate).empty())
        Prefs::SetString(Key::PrefInstallDate, today);
    const std::string installText = Prefs::GetString(Key::PrefInstallDate);
    int days = 1;
    // The day of the install counts as 1: the same day gives 0 + 1 = 1, three days later gives 4.
    if (const auto install = ParseShortDate(installText))
        days = static_cast<int>((todayTicks - *install) / engine::Clock::TICKS_PER_DAY) + 1;
    else
        SdkLog::Warning([&]
                        { return "GameSdk: the stored install date \"" + installText + "\" is not a date"; });
    // The count never falls: neither a clock that was set back nor an unreadable date, which
    // leaves `days` at 1, lowers the stored number.
    Prefs::SetInt(Key::PrefInstallDays, std::max(Prefs::GetInt(Key::PrefInstallDays, 0), days));
}

void GameSdkManagerBase::InitAppsFlyer()
{
    AppsFlyerTrackerCallbacks::sLogEnabled = mAppsFlyerDebug;
    // Made before the SDK starts, because Start and RequestConversionData name this object as the
    // receiver of their answers.
    AppsFlyerTrackerCallbacks::CreateObject();
    engine::Attribution& sdk = engine::Platform::AttributionSdk();
    const Json& package = mBaseInfo.contains("packageName") ? mBaseInfo["packageName"] : Json();
    sdk.SetDevKey(mAppsflyerDevKey);
    sdk.SetIsDebug(mAppsFlyerDebug);
    sdk.SetAppId(package.is_string() ? package.get<std::string>() : std::string());
    sdk.Start(mAppsflyerDevKey, AppsFlyerTrackerCallbacks::ObjectName);
    sdk.RequestConversionData(AppsFlyerTrackerCallbacks::ObjectName);
}

// --- Install facts and the open counter -------------------------------------------------------

int GameSdkManagerBase::GetAppVersionCode(std::string_view versionName)
{
    long long code = 0;
    std::size_t at = 0;
    for (;;)
    {
        // With no dot left find returns npos, the largest value, and min turns that into the end
        // of the text.
        const std::size_t end = std::min(versionName.find('.', at), versionName.size());
        const std::string_view part = versionName.substr(at, end - at);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // A part that is not wholly a number counts as 0 but keeps its place: "1.2b" gives 1000,
        // and an empty name gives 0.
        if (ec != std::errc() || ptr != part.data() + part.size())
            value = 0;
        code = code * 1000 + value;
        if (end >= versionName.size())
            break;
        at = end + 1;
    }
    return static_cast<int>(code);
}

bool GameSdkManagerBase::IsUpgradeUser(const std::string& key, const std::string& baseVersionName,
                                       bool hasGameHistory)
{
    using engine::Prefs;
    const std::string name = "upgrade_" + key + "_" + baseVersionName;
    // An answer that was stored once is final for this key and base version, so it does not change
    // with later updates of the app.
    if (Prefs::HasKey(name))
        return Prefs::GetInt(name, 0) != 0;
    // Decides without comparing versions, and is not stored: a later call without history goes on
    // to the comparison.
    if (hasGameHistory)
        return true;
    // Allows a call before Init: the first version is recorded now if no run has done so yet.
    if (!Prefs::HasKey(Key::PrefFirstAppVersionCode))
        CheckInstallInfo();
    // A first start with 1.0.5 (1000005) lies below the base 1.1.0 (1001000) and counts as an
    // upgrade; a first start with 1.1.0 itself does not.
    const bool result = Prefs::GetInt(Key::PrefFirstAppVersionCode, 0) < GetAppVersionCode(baseVersionName);
    Prefs::SetInt(name, result ? 1 : 0);
    return result;
}

void GameSdkManagerBase::AddUserOpenCount(int addCount)
{
    engine::Prefs::SetInt(Key::PrefUserOpenCount, GetUserOpenCount() + addCount);
}

int GameSdkManagerBase::GetUserOpenCount()
{
    return engine::Prefs::GetInt(Key::PrefUserOpenCount, 0);
}

void GameSdkManagerBase::ResetUserOpenCount()
{
    engine::Prefs::SetInt(Key::PrefUserOpenCount, 0);
}

// --- Transport --------------------------------------------------------------------------------

bool GameSdkManagerBase::IsEncrypting() const
{
    // The ending of the configured address alone decides this; with another slash after it, bodies
    // would go out as plain JSON.
    return mServer.ends_with("/e");
}

void GameSdkManagerBase::SchedulePostData(const Json& json)
{
    std::string data = JsonToData(json);
    if (data.empty())
    {
        // Only a key that cannot encrypt gets here (reported as a configuration error): an
        // empty body can never be accepted, and would hold up every report behind it.
        engine::DebugLog::LogError("GameSdk: a report cannot be encrypted and is not queued");
        return;
    }
    if (data.size() > PostScheduler::MaxLineBytes)
    {
        // The queue drops a stored line this long as damage: it is never written.
        engine::DebugLog::LogError("GameSdk: a report of " + std::to_string(data.size()) +
                                   " bytes is longer than any the queue takes and is not queued");
        return;
    }
    // There is no scheduler before Init, and a report made then is not kept for later.
    if (mScheduler)
        mScheduler->SchedulePostData(std::move(data));
}

// One report still travels as an array, the outer form the batch overload uses too: {"pn":1}
// becomes [{"pn":1}].
std::string GameSdkManagerBase::JsonToData(const Json& json) const
{
    std::string data = "[";
    data += JsonText(json);
    data += ']';
    return EncryptData(data);
}

std::string GameSdkManagerBase::JsonToData(const std::vector<Json>& jsons) const
{
    // The size is cast to a signed type so that both sides compare as plain numbers. A missing
    // setting reads as 0, and then only an empty batch passes.
    if (static_cast<long long>(jsons.size()) > mMultipleDataLimit)
        throw std::length_error("Too much data: count=" + std::to_string(jsons.size()) + ", the limit is " +
                                std::to_string(mMultipleDataLimit));
    std::string text = "[";
    for (std::size_t i = 0; i < jsons.size(); ++i)
    {
        // Separators go between the elements only, as JSON allows no trailing comma; the line
        // break after the comma is plain white space to a parser.
        if (i > 0)
            text += ",\n";
        text += JsonText(jsons[i]);
    }
    text += "]";
    return EncryptData(text);
}

std::string GameSdkManagerBase::EncryptData(const std::string& data) const
{
    if (mShowGameSdkUnencryptedData)
        SdkLog::Info([&] { return "unencrypted data=  " + data; });
    if (!IsEncrypting())
        return data;
    // DES yields arbitrary bytes, and Base64 makes them printable text. An empty result is taken
    // by SchedulePostData as a report that could not be encrypted.
    return Cipher::BytesToBase64String(Cipher::EncryptDES(data, mDesKey));
}

// Returns without waiting for the server; the outcome arrives through the callback.
void GameSdkManagerBase::PostData(std::string data, PostCallback callback)
{
    StartRoutine(DoPostData(std::move(data), std::move(callback)));
}

// Status 200 alone is not enough: the body has to be a JSON object whose Key::ResponseResult
// member is exactly the success text. Anything else, an empty body included, counts as not
// delivered.
bool GameSdkManagerBase::IsSuccessResponse(int status, const std::string& body)
{
    if (status != 200 || body.empty())
        return false;
    const auto answer = engine::ParseReceivedJson<nlohmann::json>(body);
    if (!answer.is_object())
        return false;
    const auto it = answer.find(Key::ResponseResult);
    return it != answer.end() && it->is_string() && it->get<std::string>() == Key::ResponseResultSuccess;
}

std::string GameSdkManagerBase::RequestError(const engine::WebRequest& request)
{
    if (!request.Error().empty())
        return request.Error();
    return std::string("HttpError=") + SdkLog::Flag(request.IsHttpError()) +
           " NetworkError=" + SdkLog::Flag(request.IsNetworkError());
}

// Has the same shape as mServerPath with the timestamp, with the token masked; a change to one
// belongs in the other.
std::string GameSdkManagerBase::LoggableUrl(std::string_view timestamp) const
{
    return mServer + "/" + ConfigString("project") + "/***/" + std::string(timestamp);
}

// Body and callback are taken by value because they have to outlive the caller while the routine
// is suspended.
engine::Routine GameSdkManagerBase::DoPostData(std::string data, PostCallback callback)
{
    // Taken anew for each attempt and used for the log line as well, so the logged address matches
    // the one requested.
    const std::string timestamp = std::to_string(engine::Clock::UnixMilliseconds());
    auto request = engine::WebRequest::Post(mServerPath + timestamp, data, "application/json");
    request->SetTimeout(mPostDataTimeoutSeconds);
    request->SetMaxResponseBytes(POST_ANSWER_MAX_BYTES);
    SdkLog::Info(
        [&]
        { return "GameSdkManagerBase.DoPostData start... url=" + LoggableUrl(timestamp) + " data=" + data; });
    request->Send();
    // The awaiter is a named local: GCC 12 destroys a non-trivial temporary inside a
    // co_await operand twice, which would drop the request's last reference early.
    auto requestDone = engine::WaitUntil([request] { return request->IsDone(); });
    co_await requestDone;

    bool success = false;
    // Needs an HTTP error with a code that IsReportRefusal accepts, so a network failure alone, or
    // a 200 with an unexpected body, is a failure but not a refusal.
    const bool refused = request->IsHttpError() && IsReportRefusal(request->ResponseCode());
    if (request->IsHttpError() || request->IsNetworkError())
    {
        SdkLog::Warning(
            [&]
            {
                const std::string error = RequestError(*request);
                return "GameSdkManagerBase.DoPostData: error, " + error;
            });
    }
    else
    {
        const std::string body = request->Text();
        success = IsSuccessResponse(request->ResponseCode(), body);
        SdkLog::Info(
            [&]
            {
                return "GameSdkManagerBase.DoPostData: responseCode=" +
                       std::to_string(request->ResponseCode()) + " text=" + body +
                       " success=" + SdkLog::Flag(success);
            });
    }
    // Any failure waits before the next attempt, so a server in trouble gets one try per
    // pause instead of one per frame.
    if (!success)
        co_await engine::WaitRealSeconds(FailedPostPauseSeconds);
    // On success the callback gets the posted body back, otherwise none, with `refused` telling
    // the two kinds of failure apart. After a failure it is called only when the pause is over, so
    // a caller that retries from the callback keeps to that pace.
    if (callback)
        callback(success ? std::optional<std::string>(std::move(data)) : std::nullopt, refused);
}

void GameSdkManagerBase::LogCurlCommand(const Json& json) const
{
    const std::string timestamp = std::to_string(engine::Clock::UnixMilliseconds());
    // The body is built as for a real post, encrypted where the server asks for it, but the token
    // in the address is masked and has to be filled in before the command can be used.
    Log::I("curl command:\ncurl '" + LoggableUrl(timestamp) +
           "' -X POST -H 'Content-Type:application/json' -d '" + JsonToData(json) + "' -v");
}

void GameSdkManagerBase::CheckSpecialProtocols()
{
    if (mScheduler)
        mScheduler->CheckSpecialProtocols();
}

// --- Per frame --------------------------------------------------------------------------------

void GameSdkManagerBase::Update(float)
{
    if (mScheduler)
        mScheduler->DoSchedule();
}

void GameSdkManagerBase::OnDestroy()
{
    // Null when Init never ran. Only the stream is closed here; the scheduler itself lives until
    // the manager is destroyed.
    if (mScheduler)
        mScheduler->CloseFileStream();
}

} // namespace GameSdk
