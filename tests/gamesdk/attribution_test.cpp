/** @file
 * Install attribution: the campaign source text, the organic test, which delivery is kept,
 * and the protocol 45 that a kept delivery sends, before or after start-up has finished and
 * across restarts.
 */
#include "engine/core/debug_log.h"
#include "engine/store/prefs.h"
#include "foundation/log.h"
#include "gamesdk/conversion_data.h"
#include "gamesdk/key.h"
#include "tests/gamesdk/sdk_test_world.h"

#include <gtest/gtest.h>

using namespace foundation;

using namespace sdk_test;
using engine::Prefs;
using GameSdk::ConversionData;
using GameSdk::GameSdkManager;
using GameSdk::Json;
using GameSdk::Key;

namespace
{
// The tests compare these texts character by character with the stored setting and with the "af"
// of the report, so the delivery is expected to be kept as it came, not parsed and written out
// again.
const std::string GOOGLE = R"({"media_source":"googleadwords_int","campaign":"C1"})";
const std::string ORGANIC = R"({"af_status":"Organic","is_first_launch":true})";
// A campaign from neither Google nor Facebook, which takes the general form of the source text
// with its own click id and channel.
const std::string NETWORK =
    R"({"media_source":"unityads_int","pid":"unityads_int","campaign":"C2","transaction_id":"T9","channel":"ch7"})";

TEST(SdkAttribution, CampaignSourceTextByCase)
{
    struct Case
    {
        const char* data;
        const char* source;
    };
    // The cases show how a source is chosen. Facebook is known by `is_fb` or by its name in either
    // letter case, with "adset_name" and "adgroup_name" accepted for the shorter names. An agency
    // without a media source counts as AdWords. A "pid" of google-play gives the source alone, and
    // data without a source gives an empty one. Absent fields become empty values, and a number
    // such as 7 is written as text. In the general form the click id comes before the channel.
    for (const Case& c : {
             Case{R"({"is_fb":true,"campaign":"F","adset":"S","adgroup":"G"})",
                  "utm_source=fb&utm_medium=banner&utm_campaign=F&ckey_channel=S&tkey_click_id=G"},
             {R"({"media_source":"facebook ADS","campaign":"F","adset_name":"SN","adgroup_name":"GN"})",
              "utm_source=fb&utm_medium=banner&utm_campaign=F&ckey_channel=SN&tkey_click_id=GN"},
             {R"({"media_source":"Facebook Ads"})",
              "utm_source=fb&utm_medium=banner&utm_campaign=&ckey_channel=&tkey_click_id="},
             {GOOGLE.c_str(),
              "utm_source=adwords&utm_medium=banner&utm_campaign=C1&ckey_channel=&tkey_click_id="},
             {R"({"media_source":"AdWords","campaign":"C3","agency":"A"})",
              "utm_source=adwords&utm_medium=banner&utm_campaign=C3&ckey_channel=&tkey_click_id="},
             {R"({"agency":"A","campaign":"C4"})",
              "utm_source=adwords&utm_medium=banner&utm_campaign=C4&ckey_channel=&tkey_click_id="},
             {R"({"pid":"google-play"})", "utm_source=google-play"},
             {ORGANIC.c_str(), "utm_source="},
             {"{}", "utm_source="},
             {NETWORK.c_str(),
              "utm_source=unityads_int&utm_medium=banner&utm_campaign=C2&tkey_click_id=T9&ckey_channel=ch7"},
             {R"({"media_source":"tiktok","campaign":7})",
              "utm_source=tiktok&utm_medium=banner&utm_campaign=7&tkey_click_id=&ckey_channel="},
         })
    {
        SCOPED_TRACE(c.data);
        // A fresh, changeable object for each case, because getUtmSource may write into the data
        // it reads.
        Json data = Json::parse(c.data);
        EXPECT_EQ(ConversionData::getUtmSource(data), c.source);
    }

    // The Google case with no agency writes the text "null" into the data.
    Json data = Json::parse(GOOGLE);
    // Called for its effect on `data`; the returned text was checked among the cases above.
    GameSdkManager::getUtmSource(data);
    EXPECT_EQ(data["agency"], "null");
    EXPECT_EQ(GameSdkManager::getConversionField(data, "missing"), std::nullopt);
    // An empty "a" counts as missing, so the second name is tried and gives "B".
    EXPECT_EQ(GameSdkManager::getConversionField(Json::parse(R"({"a":"","b":"B"})"), "a", "b"), "B");
}

TEST(SdkAttribution, OrganicInstallsByTheirSource)
{
    struct Case
    {
        std::string data;
        bool organic;
    };
    // Organic means no source at all or exactly "google-play". The last case shows that the whole
    // name is compared: "google-play-x" merely begins with it and counts as a campaign.
    for (const Case& c : {Case{"", true},
                          {"{}", true},
                          {ORGANIC, true},
                          {R"({"pid":"google-play"})", true},
                          {GOOGLE, false},
                          {NETWORK, false},
                          {R"({"is_fb":true})", false},
                          {R"({"pid":"google-play-x"})", false}})
    {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(GameSdkManager::IsOrganicUser(c.data), c.organic);
    }
    // Not JSON: organic, with a warning.
    Log::SetOpenLog(true);
    // The log is open before the call, so that the warning is written and captured.
    engine::LogCapture log;
    EXPECT_TRUE(GameSdkManager::IsOrganicUser("not json {"));
    Log::SetOpenLog(false);
    EXPECT_TRUE(log.Contains("is not a JSON object; read as organic"));
}

TEST(SdkAttribution, DataNestedTooDeepIsReadAsOrganic)
{
    const auto nested = [](int depth, const std::string& inner)
    {
        // Wraps `inner` in `depth` arrays: nested(2, "1") is "[[1]]".
        return std::string(static_cast<std::size_t>(depth), '[') + inner +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    // Found by review, confirmed under the sanitizers: reading the media source of this text
    // (200 kB) as text recursed once per level and ran out of stack, at every start while it
    // was stored.
    const std::string deep = R"({"media_source":)" + nested(100000, "") + "}";
    EXPECT_TRUE(GameSdkManager::IsOrganicUser(deep));
    // Refused text becomes an empty object, which has no source; that is why the check above reads
    // it as organic.
    EXPECT_EQ(ConversionData::Parse(deep), Json::object());
    // Nesting of a sensible depth is read as before.
    const std::string shallow = R"({"media_source":"tiktok","extra":)" + nested(20, "1") + "}";
    EXPECT_FALSE(GameSdkManager::IsOrganicUser(shallow));
    // Comparing with a plain parse shows that the depth check leaves accepted data unchanged.
    EXPECT_EQ(ConversionData::Parse(shallow), Json::parse(shallow));
}

TEST(SdkAttribution, TheFirstDeliveryIsKeptAndOnlyACampaignReplacesOrganic)
{
    SdkWorld world;
    // With nothing stored, the answer is simply the argument. Once data is stored, the data
    // decides and the argument no longer counts, as the later calls with the opposite argument
    // show.
    EXPECT_TRUE(GameSdkManager::IsOrganicUser(true));
    EXPECT_FALSE(GameSdkManager::IsOrganicUser(false)) << "nothing stored: the caller's answer";
    EXPECT_FALSE(GameSdkManager::DidReceiveAppsFlyerData());
    EXPECT_TRUE(GameSdkManager::ShouldUseThisConversionData(ORGANIC));
    // Written directly to the settings: ShouldUseThisConversionData only gives the decision, and
    // the test plays the part of the code that stores the delivery.
    Prefs::SetString(Key::PrefAppsFlyerData, ORGANIC);
    EXPECT_TRUE(GameSdkManager::DidReceiveAppsFlyerData());
    EXPECT_TRUE(GameSdkManager::IsOrganicUser(false));
    EXPECT_FALSE(GameSdkManager::ShouldUseThisConversionData(ORGANIC));
    // A different text, but organic by its source as well, so it does not replace the stored one.
    EXPECT_FALSE(GameSdkManager::ShouldUseThisConversionData(R"({"pid":"google-play"})"));
    EXPECT_TRUE(GameSdkManager::ShouldUseThisConversionData(GOOGLE));
    Prefs::SetString(Key::PrefAppsFlyerData, GOOGLE);
    EXPECT_FALSE(GameSdkManager::IsOrganicUser(true));
    EXPECT_FALSE(GameSdkManager::ShouldUseThisConversionData(ORGANIC));
    // A campaign is final: neither organic data nor another campaign takes its place.
    EXPECT_FALSE(GameSdkManager::ShouldUseThisConversionData(NETWORK));
}

/// The protocol 45 reports the server stored, their "af".
std::vector<std::string> Stored45(const SdkWorld& world)
{
    // Protocol 45 reports carry "pn" 2. The result follows the order of the store, so comparing
    // vectors checks the number and the order of the deliveries.
    std::vector<std::string> out;
    for (const Json& r : world.StoredJson())
        if (r["pn"] == 2)
            out.push_back(r["af"]);
    return out;
}

TEST(SdkAttribution, ConversionDataAfterStartUpSendsProtocol45AtOnce)
{
    WorldSettings settings;
    settings.conversionData = GOOGLE;
    // Long enough for start-up to finish before the data comes, which is the order this test is
    // about.
    settings.attributionDelaySeconds = 1.0;
    SdkWorld world(settings);
    GameSdkManager& sdk = world.Sdk();
    ASSERT_TRUE(world.FramesUntil([&] { return sdk.initFinished(); }, 5));
    // Confirms that order: had the data already arrived, the test would pass through the waiting
    // path instead.
    EXPECT_FALSE(GameSdkManager::DidReceiveAppsFlyerData());
    ASSERT_TRUE(world.UntilStored(2, 120));
    EXPECT_EQ(world.StoredJson()[0]["pn"], 1);
    EXPECT_EQ(Stored45(world), (std::vector<std::string>{GOOGLE}));
    EXPECT_EQ(Prefs::GetString(Key::PrefAppsFlyerData), GOOGLE);
    // The default of -1 tells a flag that was stored as 0 after sending from one that was never
    // written.
    EXPECT_EQ(Prefs::GetInt(Key::PrefNeedUpload45, -1), 0);
    // The argument says organic, but the stored campaign decides.
    EXPECT_FALSE(GameSdkManager::IsOrganicUser(true));
}

TEST(SdkAttribution, ConversionDataBeforeStartUpWaitsForProtocol19)
{
    WorldSettings settings;
    settings.conversionData = NETWORK;
    settings.attributionDelaySeconds = 0.0;
    SdkWorld world(settings);
    // Holds back the advertising id until Answer is called, which keeps start-up unfinished. It
    // has to be in place before the SDK is created.
    SlowAdIdHost& host = InstallSlowHost(world);
    GameSdkManager& sdk = world.Sdk();
    ASSERT_TRUE(world.FramesUntil([] { return GameSdkManager::DidReceiveAppsFlyerData(); }, 10));
    EXPECT_FALSE(sdk.initFinished());
    // The kept delivery is marked as still to be sent, since protocol 45 must not go out before
    // protocol 19.
    EXPECT_EQ(Prefs::GetInt(Key::PrefNeedUpload45), 1);
    world.Frames(10);
    // Counts attempts, not stored reports, so even a failed early post would show.
    EXPECT_EQ(world.Server().AttemptCount(), 0u);
    host.Answer("id-1");
    ASSERT_TRUE(world.UntilStored(2));
    EXPECT_EQ(world.StoredJson()[0]["pn"], 1);
    EXPECT_EQ(world.StoredJson()[1]["pn"], 2);
    // The report carries the id that arrived after the conversion data, so its contents were
    // completed after the wait.
    EXPECT_EQ(world.StoredJson()[1]["ai"], "id-1");
}

TEST(SdkAttribution, AWaitingProtocol45SurvivesARestart)
{
    WorldSettings settings;
    settings.conversionData = NETWORK;
    settings.attributionDelaySeconds = 0.0;
    SdkWorld world(settings);
    InstallSlowHost(world); // start-up does not finish in this run
    world.Sdk();
    ASSERT_TRUE(world.FramesUntil([] { return GameSdkManager::DidReceiveAppsFlyerData(); }, 10));
    // The second run delivers no data of its own, so the protocol 45 checked below can only come
    // from what the first run stored.
    world.SetConversionData(std::nullopt);
    world.Restart();
    world.Sdk();
    // Two reports: protocol 19 of the second run and the protocol 45 left waiting by the first.
    ASSERT_TRUE(world.UntilStored(2));
    EXPECT_EQ(Stored45(world), (std::vector<std::string>{NETWORK}));
}

TEST(SdkAttribution, ACampaignReplacesOrganicOnceAndNothingElseIsSentAgain)
{
    WorldSettings settings;
    settings.conversionData = ORGANIC;
    settings.attributionDelaySeconds = 0.0;
    SdkWorld world(settings);
    // Plays one run. `reports` is the total over all runs so far, because the server keeps its
    // store across restarts.
    const auto run = [&](std::size_t reports)
    {
        world.Sdk();
        EXPECT_TRUE(world.UntilStored(reports));
        // After the expected total is reached, more frames run before the exact count, so that a
        // surplus report would be noticed.
        world.Frames(30);
        EXPECT_EQ(world.Stored().size(), reports);
    };
    run(2); // 19, 45 organic
    world.Restart();
    run(3); // 19 only: the same data again sends nothing
    world.SetConversionData(GOOGLE);
    world.Restart();
    run(5); // 19, 45 campaign
    world.SetConversionData(ORGANIC);
    world.Restart();
    run(6); // 19 only: organic does not replace a campaign
    // Four runs gave two protocol 45 reports, one for each delivery that was kept.
    EXPECT_EQ(Stored45(world), (std::vector<std::string>{ORGANIC, GOOGLE}));
    EXPECT_EQ(Prefs::GetString(Key::PrefAppsFlyerData), GOOGLE);
}
} // namespace

// Conversion data longer than any real attribution is refused when it arrives: it is not
// stored and never becomes a protocol 45 that the queue would carry.
TEST(SdkAttribution, ConversionDataLargerThanTheLimitIsRefused)
{
    WorldSettings settings;
    // The media source alone is as long as the limit, so the braces, names and other field around
    // it push the whole text past it.
    settings.conversionData = Json{{"af_status", "Non-organic"},
                                   {"media_source", std::string(ConversionData::MaxConversionDataBytes, 'm')}}
                                  .dump();
    settings.attributionDelaySeconds = 0.0;
    // Capturing starts before the world exists, because the data arrives without delay during
    // start-up.
    engine::LogCapture log;
    SdkWorld world(settings);
    GameSdkManager& sdk = world.Sdk();
    ASSERT_TRUE(world.FramesUntil([&] { return sdk.initFinished(); }, 10));
    // The start-up report still arrives: refusing the data does not hold up the rest of the SDK.
    ASSERT_TRUE(world.UntilStored(1));
    world.Frames(30);
    EXPECT_TRUE(log.Contains("conversion data of "));
    EXPECT_FALSE(GameSdkManager::DidReceiveAppsFlyerData());
    // No waiting mark is left either, so a later start has nothing to send for the refused data.
    EXPECT_EQ(Prefs::GetInt(Key::PrefNeedUpload45), 0);
    EXPECT_TRUE(Stored45(world).empty());
}
