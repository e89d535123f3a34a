/** @file
 * `Key`: the SDK's vocabulary of stored-settings keys and wire keys, as constants. The report
 * keys are the short member names of the report objects.
 */
#pragma once

namespace GameSdk
{

struct Key
{
    // --- Stored settings ---
    static constexpr const char* PrefCurrentAppVersionCode = "current_app_version_code";
    static constexpr const char* PrefLastAppVersionCode = "last_app_version_code";
    static constexpr const char* PrefFirstAppVersionCode = "first_app_version_code";
    static constexpr const char* PrefInstallDate = "install_date";
    static constexpr const char* PrefInstallDays = "install_days";
    static constexpr const char* PrefUserOpenCount = "user_open_count_since_last_upload";
    static constexpr const char* PrefLastUploadProtocol19Time = "last_upload_protocol19_time";
    static constexpr const char* PrefNeedUpload45 = "need_upload_45";
    static constexpr const char* PrefAppsFlyerData = "appsflyer_data";
    static constexpr const char* PrefScheduledCount = "game_sdk_scheduled_count";
    static constexpr const char* PrefPostedCount = "game_sdk_posted_count";
    /// The sequence number of the report at the head that the server has refused, and how
    /// often in a row (kept across runs, so short runs cannot keep it at the head for ever).
    static constexpr const char* PrefRefusedSeq = "game_sdk_refused_seq";
    static constexpr const char* PrefRefusedTries = "game_sdk_refused_tries";
    /// Reports set aside over the app's lifetime because the server kept refusing them.
    static constexpr const char* PrefSetAsideCount = "game_sdk_set_aside_count";
    /// Reports dropped over the app's lifetime because the disk was nearly full.
    static constexpr const char* PrefDroppedCount = "game_sdk_dropped_count";
    static constexpr const char* PrefLastUploadProtocol104Time = "last_upload_protocol104_time";
    static constexpr const char* Protocol104Sid = "protocol104_sid";
    static constexpr const char* Protocol104FilterId = "protocol104_filterId";
    static constexpr const char* Protocol104AbtestId = "protocol104_abtestId";

    // --- Transport ---
    static constexpr const char* AdIdUnavailable = "unavailable";
    static constexpr const char* HttpGet = "GET";
    static constexpr const char* HttpPost = "POST";
    // Without this confirmation the report stays at the head of the queue and is posted again,
    // holding back those behind it.
    static constexpr const char* ResponseResultSuccess = "SUCCESS";
    static constexpr const char* ResponseResult = "sc";

    // --- Common report keys ---
    static constexpr const char* LogSerial = "pn";
    static constexpr const char* DateTime = "ct";
    static constexpr const char* PackageName = "pi";
    static constexpr const char* UserId = "ui";
    static constexpr const char* AdId = "ai";
    static constexpr const char* AbTestId = "at";
    static constexpr const char* OsVersion = "os";
    static constexpr const char* Rom = "rm";
    static constexpr const char* PhoneModel = "md";
    static constexpr const char* PhoneOrTablet = "mp";
    static constexpr const char* Country = "sm";
    static constexpr const char* Language = "la";
    static constexpr const char* VersionCode = "vc";
    static constexpr const char* VersionName = "vn";
    static constexpr const char* UserOpenCount = "uo";
    static constexpr const char* Channel = "ch";

    // --- Attribution report keys ---
    static constexpr const char* UtmSource = "ga";
    static constexpr const char* Agency = "aa";
    static constexpr const char* Referer = "re";
    static constexpr const char* AppsFlyerData = "af";
    static constexpr const char* PublisherIdGoogle = "googleadwords_int";
    static constexpr const char* PublisherIdGoogle2 = "adwords";
    static constexpr const char* PublisherIdFacebook = "Facebook Ads";

    // --- Operation report keys ---
    static constexpr const char* OpCode = "op";
    static constexpr const char* StatisticsObject = "oj";
    static constexpr const char* Position = "ac";
    static constexpr const char* Entrance = "et";
    // One JSON object can't carry both this and `EventResult`: the second assignment would replace
    // the first.
    static constexpr const char* OpResult = "sr";
    static constexpr const char* Tab = "tb";
    static constexpr const char* Mark = "mk";
    static constexpr const char* RelevanceObject = "ob";
    static constexpr const char* OrderType = "od";

    // --- Ad report keys ---
    static constexpr const char* AdIdFor105Protocol = "ap";
    static constexpr const char* AdId2For105Protocol = "ad";
    static constexpr const char* StatisticsEvent = "se";
    /// The same wire key as `OpResult`.
    static constexpr const char* EventResult = "sr";
    static constexpr const char* AdSource = "sa";
    static constexpr const char* ThirdPartyId = "pt";
};

} // namespace GameSdk
