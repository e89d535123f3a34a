/*
 * Turns game events and device facts into flat JSON reports, and fetches the user's A/B plan with
 * a signed GET. Each Protocol method builds its object with the matching Build method and hands it
 * to SchedulePostData of the base class, which serialises and queues it. The device facts come
 * from mBaseInfo, which the base class fills during Init, so a report built earlier carries nulls
 * in their place. An A/B request runs as a routine: send, wait, decrypt, store the ids, then call
 * back. Questions about install attribution are passed on to ConversionData.
 */
#include "gamesdk/game_sdk_manager.h"

#include "engine/core/debug_log.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/net/web_request.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "gamesdk/cipher.h"
#include "gamesdk/conversion_data.h"
#include "gamesdk/key.h"
#include "gamesdk/protocol104_helper.h"
#include "gamesdk/protocol19_helper.h"
#include "gamesdk/sdk_config.h"
#include "gamesdk/sdk_json.h"
#include "gamesdk/sdk_log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace GameSdk
{
namespace
{
// Reads as null once the component's object is gone, and the next Instance() call then makes a new
// one.
engine::Handle<GameSdkManager> s_instance;

constexpr int CHANNEL = 1;
// Added to UTC before the time is split into fields, so the device's own time zone plays no part
// in a report.
constexpr std::int64_t REPORT_ZONE_SECONDS = 8 * 3600;

/// A member's value as text for the query string and the stored ids: strings as they are,
/// numbers and flags in JSON form, nothing for null or absent.
std::string TextOf(const Json& value)
{
    if (value.is_null())
        return "";
    // dump would add quotes: a stored cn has to come out as plain cn, while 12 and true read the
    // same either way.
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

// Neither throws nor inserts: a missing key, or a value that is not an object, yields a shared
// null, so lookups can be chained through members that may be absent. The reference points into
// `object` and is valid only while that object lives and is not changed.
const Json& Member(const Json& object, const char* key)
{
    // Static because a reference to it is returned.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

/// Percent-encodes everything but the unreserved characters of RFC 3986, so that a value
/// with "&", "=", "#", a space or a line break cannot change the request.
std::string QueryEscape(std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned: std::isalnum is undefined for negative values, and a
    // negative char shifted right would index outside HEX.
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
        {
            // High four bits first, then the low four: '&' is 0x26 and becomes %26, a line feed is
            // 0x0A and becomes %0A. UTF-8 text is escaped byte by byte.
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string Indented(const Json& value)
{
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8; the default handler
    // would throw, and a log line must not stop a report.
    return value.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

// --- The instance and start-up --------------------------------------------------------------

GameSdkManager& GameSdkManager::Instance()
{
    if (GameSdkManager* sdk = s_instance.Get())
        return *sdk;
    engine::SceneObject& object = engine::SceneObject::Create(ObjectName);
    engine::KeepAcrossLoads(object);
    GameSdkManager& sdk = object.AddComponent<GameSdkManager>();
    // Stored before Init runs, so that code called from Init which asks for the instance finds
    // this one instead of creating a second object. After an exception in Init later calls return
    // this instance and do not run Init again.
    s_instance = sdk;
    sdk.Init();
    return sdk;
}

// Unlike Instance(), creates nothing, so asking never starts the SDK as a side effect.
GameSdkManager* GameSdkManager::InstanceIfAny()
{
    return s_instance.Get();
}

void GameSdkManager::AddInitFinishedListener(std::function<void()> listener)
{
    mOnInitFinishedListener.push_back(std::move(listener));
    // A late listener takes the same path as the early ones, which also means that the special
    // protocols are checked again.
    if (mInitFinished)
        OnSdkInitFinished();
}

// Called by Init while the scheduler is being built, before the configuration and the base
// information are read. The closures therefore only describe the work, and look up what they need
// when they are called. Two of them capture `this`, so they must not be called after the manager
// is gone.
StartOfRunProtocols GameSdkManager::MakeStartOfRunProtocols()
{
    StartOfRunProtocols protocols;
    protocols.retention104 = []
    {
        Protocol104Helper& helper = Protocol104Helper::Instance();
        helper.Protocol104ForRetention();
        helper.RecordProtocol104Time(-1);
        helper.StartPolling();
    };
    protocols.protocol19 = [this]
    {
        Protocol19();
        Protocol19Helper& helper = Protocol19Helper::Instance();
        helper.RecordProtocol19Time(-1);
        helper.StartPolling();
    };
    protocols.protocol45 = [this](const std::string& conversionData) { Protocol45(conversionData); };
    return protocols;
}

// The special protocols are checked before any listener runs, and also when there is no listener
// at all.
void GameSdkManager::OnSdkInitFinished()
{
    CheckSpecialProtocols();
    if (mOnInitFinishedListener.empty())
        return;
    // Each listener fires once: the list is cleared before they run, so one that adds
    // another does not run twice.
    std::vector<std::function<void()>> listeners;
    listeners.swap(mOnInitFinishedListener);
    // A listener that adds another one re-enters OnSdkInitFinished, because mInitFinished is
    // already true; the new one then runs at once, ahead of the rest of this local list. Empty
    // functions are skipped, since calling one would throw.
    for (auto& listener : listeners)
        if (listener)
            listener();
}

void GameSdkManager::OnDestroy()
{
    GameSdkManagerBase::OnDestroy();
}

// --- Report protocols -----------------------------------------------------------------------

std::string GameSdkManager::ReportTime(std::int64_t utcTicks)
{
    // The shift is made on the ticks, so the date rolls over together with the hour: 20:30:00 UTC
    // on 31 January is reported as 04:30:00 on 1 February.
    const engine::CivilTime t =
        engine::Clock::ToCivil(utcTicks + REPORT_ZONE_SECONDS * engine::Clock::TICKS_PER_SECOND);
    // The text takes 19 characters and the terminator for a four-digit year; snprintf would cut a
    // longer one, not overrun the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

std::string GameSdkManager::AbTestId()
{
    std::string id = engine::Prefs::GetString(Key::Protocol104AbtestId);
    return id.empty() ? "1" : id;
}

// Returns a copy, so a finished report does not change when the advertising id in mBaseInfo is
// replaced later.
Json GameSdkManager::Base(const char* key) const
{
    return Member(mBaseInfo, key);
}

// The first Build19 of the run reads the open counter, so the reset has to come after it; the
// other way round the report would carry 0.
void GameSdkManager::Protocol19()
{
    SchedulePostData(Build19());
    ResetUserOpenCount();
}

Json GameSdkManager::Build19()
{
    // The object is built on the first call and kept. Later calls refresh only the time, so the
    // first call has to come after the base information is filled.
    if (mData19.empty())
    {
        Json data = Json::object();
        data[Key::LogSerial] = 1;
        data[Key::AbTestId] = AbTestId();
        data[Key::UserOpenCount] = GetUserOpenCount();
        data[Key::Channel] = CHANNEL;
        data[Key::PackageName] = Base("packageName");
        data[Key::UserId] = Base("userId");
        data[Key::AdId] = Base("adId");
        data[Key::OsVersion] = Base("osVersion");
        data[Key::Rom] = Base("rom");
        data[Key::PhoneModel] = Base("phoneModel");
        data[Key::PhoneOrTablet] = Base("phoneOrTablet");
        data[Key::Country] = Base("country");
        data[Key::Language] = Base("language");
        data[Key::VersionCode] = Base("versionCode");
        data[Key::VersionName] = Base("versionName");
        // Moved in only when complete: an exception on the way leaves mData19 empty, and the next
        // call builds it afresh.
        mData19 = std::move(data);
    }
    // The first assignment appends the member at the end; later ones overwrite it in place, so the
    // order of the members stays the same.
    mData19[Key::DateTime] = ReportTime(engine::Clock::UtcNowTicks());
    return mData19;
}

void GameSdkManager::Protocol45(const std::string& conversionData)
{
    SchedulePostData(Build45(conversionData));
}

Json GameSdkManager::Build45(const std::string& conversionData) const
{
    // A working copy for the lookups below. A text that is not an object gives an empty one here,
    // and the report is still built.
    Json data = ConversionData::Parse(conversionData);
    SdkLog::Info(
        [&]
        { return "[Notice] GameSdk Protocol45: isFirstLaunch=" + TextOf(Member(data, "is_first_launch")); });
    Json json = Json::object();
    json[Key::LogSerial] = 2;
    json[Key::Channel] = CHANNEL;
    json[Key::PackageName] = Base("packageName");
    json[Key::UserId] = Base("userId");
    json[Key::AdId] = Base("adId");
    json[Key::Country] = Base("country");
    json[Key::VersionCode] = Base("versionCode");
    json[Key::VersionName] = Base("versionName");
    json[Key::DateTime] = ReportTime(engine::Clock::UtcNowTicks());
    // Has to run before "agency" is read on the next line, because it may write that member into
    // `data`.
    json[Key::UtmSource] = ConversionData::getUtmSource(data);
    json[Key::Agency] = Member(data, "agency");
    json[Key::Referer] = Member(data, "referrer");
    engine::DebugLog::Log("Protocol45: data(conversionData excluded)=" + Indented(json));
    engine::DebugLog::Log("Protocol45: conversionData=" + Indented(data));
    // Added after the log lines, which keeps it out of the first one. The text goes out as it was
    // received, not rebuilt from `data`, which getUtmSource may have changed.
    json[Key::AppsFlyerData] = conversionData;
    return json;
}

// `serial` is the report's "pn", not the protocol number: 103 passes 4, 104 passes 6, 59 passes 5
// and 105 passes 3. Callers append their own members after these, so the head stays in front.
Json GameSdkManager::OperationHead(int serial) const
{
    Json json = Json::object();
    json[Key::LogSerial] = serial;
    json[Key::DateTime] = ReportTime(engine::Clock::UtcNowTicks());
    json[Key::PackageName] = Base("packageName");
    json[Key::UserId] = Base("userId");
    json[Key::AdId] = Base("adId");
    json[Key::AbTestId] = AbTestId();
    json[Key::Country] = Base("country");
    json[Key::VersionCode] = Base("versionCode");
    json[Key::VersionName] = Base("versionName");
    json[Key::Channel] = CHANNEL;
    return json;
}

// Takes any parameter type that has these eight members, which lets 103, 104 and 59 share one
// order of fields. The template is defined in this source file, so it can be used only from here.
template <class P>
void GameSdkManager::AddOperationFields(Json& json, const P& p) const
{
    json[Key::OpCode] = p.OpCode;
    json[Key::StatisticsObject] = p.StatisticsObject;
    json[Key::Position] = p.Position;
    json[Key::Entrance] = p.Entrance;
    json[Key::OpResult] = p.OpResult;
    json[Key::Tab] = p.Tab;
    json[Key::Mark] = p.Mark;
    json[Key::RelevanceObject] = p.RelevanceObject;
}

Json GameSdkManager::Build103(const Protocol103Params& p) const
{
    Json json = OperationHead(4);
    AddOperationFields(json, p);
    return json;
}

Json GameSdkManager::Build104(const Protocol104Params& p) const
{
    Json json = OperationHead(6);
    AddOperationFields(json, p);
    return json;
}

Json GameSdkManager::Build59(const Protocol59Params& p) const
{
    Json json = OperationHead(5);
    AddOperationFields(json, p);
    json[Key::OrderType] = p.OrderType;
    return json;
}

Json GameSdkManager::Build105(const Protocol105Params& p) const
{
    Json json = OperationHead(3);
    // The head already holds the device's advertising id under Key::AdId; these two values come
    // from the caller's parameters instead.
    json[Key::AdIdFor105Protocol] = p.AdIdFor105Protocol;
    json[Key::AdId2For105Protocol] = p.AdId2For105Protocol;
    json[Key::Position] = p.Position;
    json[Key::StatisticsEvent] = p.StatisticsEvent;
    json[Key::EventResult] = p.EventResult;
    json[Key::AdSource] = p.AdSource;
    json[Key::ThirdPartyId] = p.ThirdPartyId;
    return json;
}

// The caller is not told the outcome: SchedulePostData logs and drops a report that cannot be
// encrypted or is too long for the queue.
void GameSdkManager::Protocol103(const Protocol103Params& p)
{
    SchedulePostData(Build103(p));
}
void GameSdkManager::Protocol104(const Protocol104Params& p)
{
    SchedulePostData(Build104(p));
}
void GameSdkManager::Protocol105(const Protocol105Params& p)
{
    SchedulePostData(Build105(p));
}
void GameSdkManager::Protocol59(const Protocol59Params& p)
{
    SchedulePostData(Build59(p));
}

// --- Install attribution --------------------------------------------------------------------

std::optional<std::string> GameSdkManager::getConversionField(const Json& data, std::string_view key,
                                                              std::string_view alterKey)
{
    return ConversionData::getConversionField(data, key, alterKey);
}

std::string GameSdkManager::getUtmSource(Json& data)
{
    return ConversionData::getUtmSource(data);
}

bool GameSdkManager::IsOrganicUser(const std::string& appsFlyerData)
{
    return ConversionData::IsOrganicUser(appsFlyerData);
}

// The header's const char* overload protects this one: without it a string literal would convert
// to bool in preference to std::string and end up here.
bool GameSdkManager::IsOrganicUser(bool returnValueIfDidNotReceiveAppsFlyerData)
{
    return ConversionData::IsStoredDataOrganic(returnValueIfDidNotReceiveAppsFlyerData);
}

bool GameSdkManager::DidReceiveAppsFlyerData()
{
    return ConversionData::DidReceiveAppsFlyerData();
}

bool GameSdkManager::ShouldUseThisConversionData(const std::string& conversionData)
{
    return ConversionData::ShouldUseThisConversionData(conversionData);
}

// --- A/B test -------------------------------------------------------------------------------

Json GameSdkManager::BuildAbTestParams(bool isUpgradeUser) const
{
    const Json& versionCode = Member(mBaseInfo, "versionCode");
    int cversion = 0;
    // The version code may be a number or a text; the development values use the text "1".
    // from_chars reads the leading digits and leaves 0 when there are none or the number does not
    // fit: "12b" gives 12, "x" gives 0.
    if (versionCode.is_number())
        cversion = versionCode.get<int>();
    else if (versionCode.is_string())
    {
        const std::string text = versionCode.get<std::string>();
        std::from_chars(text.data(), text.data() + text.size(), cversion);
    }
    // dump returns the country with its quotes, which are then removed before the letters are
    // raised: "cn" becomes CN.
    std::string local = Member(mBaseInfo, "country").dump();
    local.erase(std::remove(local.begin(), local.end(), '"'), local.end());
    std::transform(local.begin(), local.end(), local.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

    Json params = Json::object();
    params["gzip"] = 0;
    params["pkgname"] = Base("packageName");
    params["sid"] = ConfigString("abtestSid");
    params["cid"] = ConfigString("abtestCid");
    params["cversion"] = cversion;
    params["local"] = local;
    params["utm_source"] = "";
    params["entrance"] = 1;
    // Kept by CheckInstallInfo during Init, where the day of the install counts as 1.
    params["cdays"] = engine::Prefs::GetInt(Key::PrefInstallDays, 0);
    params["isupgrade"] = isUpgradeUser ? 1 : 2;
    params["aid"] = Base("userId");
    params["idfa"] = Base("adId");
    // Without stored attribution the user counts as organic, so -1 is sent; 9 goes out only when
    // stored data says otherwise.
    params["user_from"] = IsOrganicUser(true) ? -1 : 9;
    params["sdk_stat"] = 0;
    params["prodkey"] = ConfigString("abtestProdKey");
    params["campaign"] = "";
    return params;
}

// Members are written in the order they were added, and a null one keeps its key with nothing
// after the sign. With gzip 0 and sid "a b" the result is gzip=0&sid=a%20b.
std::string GameSdkManager::AbTestQuery(const Json& params)
{
    std::string query;
    for (const auto& [key, value] : params.items())
    {
        if (!query.empty())
            query += '&';
        query += QueryEscape(key) + "=" + QueryEscape(TextOf(value));
    }
    return query;
}

std::string GameSdkManager::AbTestSignature(const std::string& query, const std::string& accessKey)
{
    // The signed text is the method, the path and the query, each ended by a line feed. The path
    // has to stay equal to the one AbTest puts into the URL.
    return Cipher::BytesToBase64String(Cipher::EncryptHmacSHA256("GET\n/cfg\n" + query + "\n", accessKey),
                                       true);
}

void GameSdkManager::AbTest(bool isUpgradeUser, AbTestCallback callback)
{
    // Built once and kept for the run, so `isUpgradeUser` has an effect only on the first call.
    if (mDataAbTest.empty())
        mDataAbTest = BuildAbTestParams(isUpgradeUser);
    // One string serves both the signature and the URL; building it separately for each could make
    // the two differ.
    const std::string query = AbTestQuery(mDataAbTest);
    const std::string signature = AbTestSignature(query, ConfigString("abtestAccessKey"));
    StartRoutine(
        AbTestRequest(ConfigString("abtestServer") + "/cfg?" + query, signature, std::move(callback)));
}

// The strings and the callback are taken by value because the routine is suspended while the
// request runs, long after the caller's own arguments are gone.
engine::Routine GameSdkManager::AbTestRequest(std::string url, std::string signature, AbTestCallback callback)
{
    auto request = engine::WebRequest::Get(url);
    request->SetRequestHeader("Content-Type", "application/json");
    request->SetRequestHeader("X-Signature", signature);
    request->SetTimeout(mPostDataTimeoutSeconds);
    request->SetMaxResponseBytes(AB_ANSWER_MAX_BYTES);
    request->Send();
    SdkLog::Info(
        [&]
        {
            // The product key is a configuration secret: the line shows where it goes, not it.
            std::string shown = url;
            // The 8 is the length of "prodkey=". Everything from there to the next '&', or to the
            // end, is masked: prodkey=abc&campaign= is logged as prodkey=***&campaign=.
            // QueryEscape has turned any '&' inside the value into %26, so the mask cannot end too
            // early.
            if (const auto at = shown.find("prodkey="); at != std::string::npos)
            {
                const auto end = shown.find('&', at);
                shown.replace(at + 8, end == std::string::npos ? std::string::npos : end - at - 8, "***");
            }
            return "GameSdkManager.AbTestRequest: start... url=" + shown;
        });
    // The awaiter is a named local: GCC 12 destroys a non-trivial temporary inside a
    // co_await operand twice, which would drop the request's last reference early.
    auto requestDone = engine::WaitUntil([request] { return request->IsDone(); });
    co_await requestDone;

    // Set only for a confirmed answer whose "datas" is present and not null; on the other branches
    // it stays empty.
    std::optional<Json> result;
    if (request->IsHttpError() || request->IsNetworkError())
    {
        SdkLog::Warning(
            [&]
            {
                const std::string error = RequestError(*request);
                return "GameSdkManager.AbTestRequest: error=" + error;
            });
    }
    else if (request->ResponseCode() == 200 && !request->Body().empty())
    {
        const std::string desKey = ConfigString("abtestDesKey");
        SdkConfig::CheckDesKey("abtestDesKey", desKey);
        const Json answer = ReadAbTestAnswer(request->Text(), desKey);
        const Json& success = Member(answer, "success");
        // "success" has to be the JSON value true; the text "true" or the number 1 is not
        // accepted. The type is tested first because get<bool> throws on other types.
        if (answer.is_object() && success.is_boolean() && success.get<bool>())
        {
            SdkLog::Info([&] { return "GameSdkManager.AbTestRequest: JSONN=" + answer.dump(); });
            if (const Json& datas = Member(answer, "datas"); !datas.is_null())
                result = datas;
            Protocol104Helper& helper = Protocol104Helper::Instance();
            const std::string sid = ConfigString("abtestSid");
            // dump keeps the JSON form of the status: a number goes out as it is, a text with its
            // quotes.
            helper.Protocol104ForRequest(sid, Member(answer, "status").dump(), "");
            const Json& infos = Member(Member(answer, "datas"), "infos");
            std::string filterId = TextOf(Member(infos, "filter_id"));
            std::string abtestId = TextOf(Member(infos, "abtest_id"));
            // The ids count only as a pair. With a filter id of 7 and no test id, both are stored
            // as empty texts.
            if (filterId.empty() || abtestId.empty())
            {
                filterId.clear();
                abtestId.clear();
            }
            helper.SaveDataForRetention(sid, filterId, abtestId);
            // Stays after the save, so that the ids just received are in place when the retention
            // report is asked for.
            helper.Protocol104ForRetention();
        }
        else
            SdkLog::Warning(
                []
                { return std::string("GameSdkManager.AbTestRequest: the answer is not a confirmed plan"); });
    }
    if (result)
        SdkLog::Info([&] { return "GameSdkManager.AbTestRequest: datas=" + Indented(*result); });
    // Comes last, when the ids have already been handed to the helper; an empty callback is
    // allowed.
    if (callback)
        callback(result);
}

Json GameSdkManager::ReadAbTestAnswer(const std::string& body, const std::string& desKey)
{
    // The layers come off from the outside in: Base64, DES, UTF-8 text, JSON. A body that is not
    // Base64 ends here, as there is nothing to decrypt.
    const auto bytes = Cipher::TryBytesFromBase64String(body, true);
    if (!bytes)
        return Json();
    // Bounded nesting: the status is written out for protocol 104, the ids and the plan as text.
    Json answer = ParseReceivedJson<Json>(Cipher::GetString(Cipher::DecryptDES(*bytes, desKey)));
    // A discarded value is not the same as null in this library, so it is turned into null to give
    // callers a single failure value.
    return answer.is_discarded() ? Json() : answer;
}

std::optional<std::string> GameSdkManager::GetABTestValue(const std::optional<Json>& datas)
{
    if (!datas)
    {
        SdkLog::Info([] { return std::string("GetABTestValue Fail."); });
        return std::nullopt;
    }
    const Json& cfgs = Member(Member(*datas, "infos"), "cfgs");
    // The conditional yields a temporary, either a copy of the first entry or a null, and binding
    // it to a const reference keeps it alive to the end of the function. front() on an empty array
    // is undefined, hence the test.
    const Json& first = cfgs.is_array() && !cfgs.empty() ? cfgs.front() : Json();
    std::string value = TextOf(Member(first, "difficulty_number"));
    SdkLog::Info([&] { return "GetABTestValue:" + value; });
    // Without "difficulty_number" this is an empty text, not none; none is returned only when
    // there are no datas.
    return value;
}

} // namespace GameSdk
