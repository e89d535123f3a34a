/** @file
 * The install conversion data that the attribution SDK delivers (a JSON object text), with
 * the delivery kept from an earlier run. Each input is two parts split at the first NUL: the
 * new delivery and the stored "appsflyer_data" (empty: none stored).
 *
 * Read through the SDK's own entry points: `GameSdkManager::IsOrganicUser` for a text and for
 * the stored data, `getUtmSource`, `ShouldUseThisConversionData`, the callback component's
 * conversion-data handler, and the protocol 45 body with its request text.
 *
 * Rules: the campaign source always starts with "utm_source="; the stored form of the test
 * answers as the text form does on the stored text; a new delivery is kept only as the
 * documented choice says, and then it is stored with protocol 45 waiting; the protocol 45 body
 * carries the delivery as it came and its campaign source; nothing throws.
 */
#include "engine/store/prefs.h"
#include "fuzz/fuzz_support.h"
#include "gamesdk/apps_flyer_tracker_callbacks.h"
#include "gamesdk/conversion_data.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/key.h"

using engine::Prefs;
using GameSdk::ConversionData;
using GameSdk::GameSdkManager;
using GameSdk::Json;
using GameSdk::Key;

namespace
{
GameSdkManager* s_sdk = nullptr;
GameSdk::AppsFlyerTrackerCallbacks* s_callbacks = nullptr;

void Setup()
{
    if (!Prefs::Open(fuzz::ScratchDir()))
        fuzz::Fail("cannot open stored settings in the scratch folder");
    // Never started: the protocol bodies need no running SDK, and no instance is registered,
    // so a kept delivery does not try to send.
    s_sdk = new GameSdkManager();
    s_callbacks = new GameSdk::AppsFlyerTrackerCallbacks();
}

fuzz::Seeds MakeSeeds()
{
    const std::vector<std::pair<std::string, Json>> cases = {
        {"facebook", {{"is_fb", true}, {"campaign", "F"}, {"adset", "S"}, {"adgroup", "G"}}},
        {"facebook-names", {{"media_source", "facebook ADS"}, {"adset_name", "SN"}, {"adgroup_name", "GN"}}},
        {"google", {{"media_source", "googleadwords_int"}, {"campaign", "C1"}, {"is_first_launch", true}}},
        {"agency-only", {{"agency", "A"}, {"campaign", "C4"}}},
        {"play", {{"pid", "google-play"}}},
        {"organic", {{"af_status", "Organic"}, {"is_first_launch", false}}},
        {"network",
         {{"media_source", "unityads_int"},
          {"pid", "unityads_int"},
          {"campaign", 7},
          {"transaction_id", "T9"},
          {"channel", "ch7"},
          {"referrer", "r"}}},
    };
    fuzz::Seeds seeds;
    for (const auto& [name, data] : cases)
    {
        seeds.emplace_back(name, fuzz::JoinParts({data.dump(), ""}));
        seeds.emplace_back(name + "-over-organic", fuzz::JoinParts({data.dump(), cases[5].second.dump()}));
        seeds.emplace_back(name + "-over-google", fuzz::JoinParts({data.dump(), cases[2].second.dump()}));
    }
    seeds.emplace_back("same-again", fuzz::JoinParts({cases[2].second.dump(), cases[2].second.dump()}));
    return seeds;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::Initialize(argc, argv, Setup, MakeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = fuzz::SplitParts(data, size, 2);
    const std::string& delivery = parts[0];
    const std::string& stored = parts[1];

    Json parsed = ConversionData::Parse(delivery);
    fuzz::Check(parsed.is_object(), "conversion data reads as an object");
    fuzz::Check(GameSdkManager::getUtmSource(parsed).starts_with("utm_source="),
                "the campaign source starts with utm_source=");
    const bool organic = GameSdkManager::IsOrganicUser(delivery);
    const bool storedOrganic = GameSdkManager::IsOrganicUser(stored);

    if (stored.empty())
        Prefs::DeleteKey(Key::PrefAppsFlyerData);
    else
        Prefs::SetString(Key::PrefAppsFlyerData, stored);
    Prefs::SetInt(Key::PrefNeedUpload45, 0);
    fuzz::Check(GameSdkManager::DidReceiveAppsFlyerData() == !stored.empty(),
                "stored data is seen as received");
    for (bool fallback : {false, true})
        fuzz::Check(GameSdkManager::IsOrganicUser(fallback) == (stored.empty() ? fallback : storedOrganic),
                    "the stored data is tested as its text is");

    const bool use = GameSdkManager::ShouldUseThisConversionData(delivery);
    const bool expected = stored.empty() || (stored != delivery && storedOrganic && !organic);
    fuzz::Check(use == expected, "a delivery is kept only as the documented choice says");

    s_callbacks->onConversionDataSuccess(delivery);
    fuzz::Check(Prefs::GetString(Key::PrefAppsFlyerData) == (use ? delivery : stored),
                "a kept delivery is stored, any other leaves the stored one");
    fuzz::Check(Prefs::GetInt(Key::PrefNeedUpload45, 0) == (use ? 1 : 0),
                "a kept delivery waits for protocol 45");

    const Json body = s_sdk->Build45(delivery);
    fuzz::Check(body.at(Key::AppsFlyerData) == delivery, "protocol 45 carries the delivery as it came");
    Json again = ConversionData::Parse(delivery);
    fuzz::Check(body.at(Key::UtmSource) == GameSdkManager::getUtmSource(again),
                "protocol 45 names the source");
    fuzz::Check(!s_sdk->JsonToData(body).empty(), "protocol 45 has a request text");
    return 0;
}
