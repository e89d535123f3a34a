/** @file
 * Every report protocol's members, their order and values, as built and as the server stores
 * them; the report time; the cached protocol 19 and the open counter.
 */
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "gamesdk/key.h"
#include "tests/gamesdk/sdk_test_world.h"

#include <gtest/gtest.h>
#include <regex>

using namespace sdk_test;
using GameSdk::GameSdkManager;
using GameSdk::Json;
using GameSdk::Key;
using GameSdk::Protocol103Params;
using GameSdk::Protocol104Params;
using GameSdk::Protocol105Params;
using GameSdk::Protocol59Params;

namespace
{
using Names = std::vector<std::string>;

// Member names in the order they are expected, since the lists are compared element by element.
// Reports of protocols 103 and 104 must match it exactly; protocol 59 appends one more name.
const Names OPERATION = {"pn", "ct", "pi", "ui", "ai", "at", "sm", "vc", "vn",
                         "ch", "op", "oj", "ac", "et", "sr", "tb", "mk", "ob"};

// Checks the shape only: digits and separators in place, not whether the month or hour is in
// range. The string test comes first because `get<std::string>` throws on any other JSON type.
bool IsReportTime(const Json& value)
{
    // Compiled once and kept between calls. `regex_match` needs the whole text to fit, so a
    // fraction of a second or a zone suffix makes it fail.
    static const std::regex form(R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})");
    return value.is_string() && std::regex_match(value.get<std::string>(), form);
}

// Runs start-up to its end before a test body begins. Start-up's own protocol 19 is then report 0,
// so the first report a test sends is index 1 and is awaited with `UntilStored(2)`.
class SdkProtocols : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.Sdk();
        // A failed ASSERT here keeps the test body from running, so no test reads `front()` or
        // `back()` of an empty store.
        ASSERT_TRUE(world.FramesUntil([&] { return world.Sdk().initFinished(); }, 60));
        ASSERT_TRUE(world.UntilStored(1));
        // Copied after start-up has finished, so that the reports are compared with the final base
        // information.
        base = world.Sdk().BaseInfo();
    }

    /// The last stored report's object.
    Json LastStored() { return world.StoredJson().back(); }

    /// The identity members every protocol copies from the base information.
    void ExpectBaseValues(const Json& report)
    {
        // The group "at" is left out here: the attribution report has no such member, and a stored
        // test id changes it in the others.
        EXPECT_EQ(report["pi"], base["packageName"]);
        EXPECT_EQ(report["ui"], base["userId"]);
        EXPECT_EQ(report["ai"], base["adId"]);
        EXPECT_EQ(report["sm"], base["country"]);
        EXPECT_EQ(report["vc"], base["versionCode"]);
        EXPECT_EQ(report["vn"], base["versionName"]);
        EXPECT_EQ(report["ch"], 1);
        EXPECT_TRUE(IsReportTime(report["ct"])) << report["ct"];
    }

    SdkWorld world;
    Json base;
};

TEST_F(SdkProtocols, Protocol19CarriesTheDeviceAndTheOpenCount)
{
    // The report start-up sent during `SetUp`; the test itself sends nothing.
    const Json report = world.StoredJson().front();
    EXPECT_EQ(Keys(report), (Names{"pn", "at", "uo", "ch", "pi", "ui", "ai", "os", "rm", "md", "mp", "sm",
                                   "la", "vc", "vn", "ct"}));
    EXPECT_EQ(report["pn"], 1);
    // The group is the text "1" when no test id is stored, while "pn", "uo" and "ch" are numbers.
    EXPECT_EQ(report["at"], "1");
    EXPECT_EQ(report["uo"], 1); // the first open of this install
    EXPECT_EQ(report["os"], base["osVersion"]);
    EXPECT_TRUE(report["os"].get<std::string>().starts_with("android-"));
    EXPECT_EQ(report["rm"], base["rom"]);
    EXPECT_EQ(report["md"], base["phoneModel"]);
    EXPECT_EQ(report["mp"], base["phoneOrTablet"]);
    EXPECT_EQ(report["la"], base["language"]);
    ExpectBaseValues(report);
    EXPECT_EQ(world.Sdk().GetUserOpenCount(), 0) << "reset after each protocol 19";
}

TEST_F(SdkProtocols, Protocol19RepeatsItsFirstBodyWithANewTime)
{
    const Json first = world.StoredJson().front();
    // Start-up left the counter at 0. A freshly built body would therefore show these 5 opens; the
    // repeated one must still show the first count.
    GameSdk::GameSdkManagerBase::AddUserOpenCount(5);
    // Report times have a resolution of one second, so without this shift both reports could carry
    // the same "ct".
    engine::Clock::SetOffsetSeconds(3600);
    world.Sdk().Protocol19();
    ASSERT_TRUE(world.UntilStored(2));
    const Json second = LastStored();
    EXPECT_EQ(second["uo"], first["uo"]);
    EXPECT_NE(second["ct"], first["ct"]);
    // Works on copies, because `first` and `second` are needed whole for the key comparison below,
    // which also covers the place of "ct".
    Json a = first, b = second;
    a.erase("ct");
    b.erase("ct");
    EXPECT_EQ(a, b);
    EXPECT_EQ(Keys(second), Keys(first));
    // The counter is cleared even though the repeated body did not carry the 5 opens.
    EXPECT_EQ(world.Sdk().GetUserOpenCount(), 0);
}

TEST_F(SdkProtocols, OperationReportsShareOneLayout)
{
    // The setters get different values, so two members filled from each other's setter would show.
    // The result is not set and must come out as its default.
    world.Sdk().Protocol103(Protocol103Params()
                                .SetOpCode("merge_move")
                                .SetStatisticsObject("3")
                                .SetPosition("p")
                                .SetEntrance("e")
                                .SetTab("t")
                                .SetMark("m")
                                .SetRelevanceObject("o"));
    ASSERT_TRUE(world.UntilStored(2));
    Json report = LastStored();
    EXPECT_EQ(Keys(report), OPERATION);
    // "pn" is a serial of its own, not the number in the method's name: 103 sends 4, 104 sends 6
    // and 59 sends 5.
    EXPECT_EQ(report["pn"], 4);
    EXPECT_EQ(report["at"], "1");
    // Converting to `std::string` throws for a member that is not text, so this also proves that
    // "3" and "1" are sent as strings.
    const Names values = {report["op"], report["oj"], report["ac"], report["et"],
                          report["sr"], report["tb"], report["mk"], report["ob"]};
    EXPECT_EQ(values, (Names{"merge_move", "3", "p", "e", "1", "t", "m", "o"}));
    ExpectBaseValues(report);

    // 104 the same with its own serial; defaults are empty texts and a result of "1".
    world.Sdk().Protocol104(Protocol104Params().SetOpCode(Protocol104Params::OpCodeRetention));
    ASSERT_TRUE(world.UntilStored(3));
    report = LastStored();
    EXPECT_EQ(Keys(report), OPERATION);
    EXPECT_EQ(report["pn"], 6);
    EXPECT_EQ(report["op"], "ab_retention");
    EXPECT_EQ(report["oj"], "");
    EXPECT_EQ(report["sr"], "1");

    // 59 adds the order type last; its entrance defaults to "0".
    world.Sdk().Protocol59(Protocol59Params().SetOpCode("buy").SetOrderType(Protocol59Params::OrderTypeSubs));
    ASSERT_TRUE(world.UntilStored(4));
    report = LastStored();
    Names withOrder = OPERATION;
    withOrder.push_back("od");
    EXPECT_EQ(Keys(report), withOrder);
    EXPECT_EQ(report["pn"], 5);
    EXPECT_EQ(report["et"], "0");
    // The order type is sent as a number, unlike the text members before it.
    EXPECT_EQ(report["od"], 2);
}

TEST_F(SdkProtocols, AdReportsCarryTheAdFields)
{
    world.Sdk().Protocol105(Protocol105Params()
                                .SetAdIdFor105Protocol("placement")
                                .SetAdId2For105Protocol("second")
                                .SetPosition("rewarded")
                                .SetStatisticsEvent("ad_show")
                                .SetEventResult("1")
                                .SetAdSource(7)
                                .SetThirdPartyId("unit-9"));
    ASSERT_TRUE(world.UntilStored(2));
    const Json report = LastStored();
    EXPECT_EQ(Keys(report), (Names{"pn", "ct", "pi", "ui", "ai", "at", "sm", "vc", "vn", "ch", "ap", "ad",
                                   "ac", "se", "sr", "sa", "pt"}));
    EXPECT_EQ(report["pn"], 3);
    EXPECT_EQ(report["ap"], "placement");
    EXPECT_EQ(report["ad"], "second");
    // The position goes into "ac", as it does in the operation reports.
    EXPECT_EQ(report["ac"], "rewarded");
    EXPECT_EQ(report["se"], "ad_show");
    EXPECT_EQ(report["sr"], "1");
    EXPECT_EQ(report["sa"], 7);
    EXPECT_EQ(report["pt"], "unit-9");
    ExpectBaseValues(report);
    // The server files the report under the same event name that "se" carries.
    EXPECT_EQ(world.Stored().back().event, "ad_show");
}

TEST_F(SdkProtocols, AttributionReportCarriesTheCampaignAndTheRawData)
{
    const std::string data =
        R"({"media_source":"googleadwords_int","campaign":"C1","referrer":"r=1","is_first_launch":true})";
    world.Sdk().Protocol45(data);
    ASSERT_TRUE(world.UntilStored(2));
    const Json report = LastStored();
    EXPECT_EQ(Keys(report),
              (Names{"pn", "ch", "pi", "ui", "ai", "sm", "vc", "vn", "ct", "ga", "aa", "re", "af"}));
    EXPECT_EQ(report["pn"], 2);
    // Built from the media source and the campaign: "googleadwords_int" becomes the source
    // "adwords", "C1" is passed on, and the two keys without data stay present but empty.
    EXPECT_EQ(report["ga"],
              "utm_source=adwords&utm_medium=banner&utm_campaign=C1&ckey_channel=&tkey_click_id=");
    EXPECT_EQ(report["aa"], "null") << "the Google case without an agency reports the text";
    EXPECT_EQ(report["re"], "r=1");
    // The input text itself, character for character, including members such as "is_first_launch"
    // that no other field reports.
    EXPECT_EQ(report["af"], data);
    ExpectBaseValues(report);

    // Data with neither a Google source, an agency nor a referrer gives real JSON nulls, in
    // contrast to the text "null" above.
    world.Sdk().Protocol45(R"({"pid":"x"})");
    ASSERT_TRUE(world.UntilStored(3));
    EXPECT_TRUE(LastStored()["aa"].is_null());
    EXPECT_TRUE(LastStored()["re"].is_null());
}

TEST_F(SdkProtocols, TheStoredAbTestIdIsEveryReportsGroup)
{
    // Stored after start-up, so report 0 already went out with the default group and only reports
    // 1 and 2 are checked.
    engine::Prefs::SetString(Key::Protocol104AbtestId, "ab-42");
    world.Sdk().Protocol103(Protocol103Params().SetOpCode("merge_enter"));
    world.Sdk().Protocol105(Protocol105Params().SetStatisticsEvent("x"));
    ASSERT_TRUE(world.UntilStored(3));
    for (const Json& r : {world.StoredJson()[1], world.StoredJson()[2]})
        EXPECT_EQ(r["at"], "ab-42");
}

TEST(SdkReportTime, IsUtcPlusEightHours)
{
    struct Case
    {
        std::int64_t utcTicks;
        const char* text;
    };
    // The cases stay within a day, cross into a new year, and reach a leap day: 20:00 on 28
    // February plus 8 hours is 04:00 on the 29th. The extra 999 must not round the second up.
    // Naming `Case` in the first element lets the type of the list be deduced.
    for (const Case& c : {Case{engine::Clock::FromCivil(2026, 3, 9, 1, 2, 3), "2026-03-09 09:02:03"},
                          {engine::Clock::FromCivil(2025, 12, 31, 17, 59, 59), "2026-01-01 01:59:59"},
                          {engine::Clock::FromCivil(2024, 2, 28, 20, 0, 0, 999), "2024-02-29 04:00:00"}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GameSdkManager::ReportTime(c.utcTicks), c.text);
    }
}

TEST(SdkProtocolsWithoutHost, TheDevelopmentBaseInformationFillsTheReports)
{
    struct Case
    {
        const char* name;
        std::optional<bool> hostBridge; ///< none: as the build does by default
    };
    std::vector<Case> cases = {{"bridge off", false}};
#ifndef __ANDROID__
    // With no value the build's own default applies. That case is left out on Android, where the
    // default is not to run without a host.
    cases.push_back({"the desktop build, which has no host to ask", std::nullopt});
#endif
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorldSettings settings;
        settings.hostBridge = c.hostBridge;
        SdkWorld world(settings);
        GameSdkManager& sdk = world.Sdk();
        EXPECT_TRUE(sdk.initFinished()) << "without the host, start-up finishes inside Init";
        EXPECT_EQ(Keys(sdk.BaseInfo()),
                  (Names{"country", "language", "osVersion", "rom", "userId", "phoneModel", "phoneOrTablet",
                         "adId", "packageName", "versionName", "versionCode"}));
        EXPECT_EQ(sdk.BaseInfo()["country"], "cn");
        EXPECT_EQ(sdk.BaseInfo()["versionCode"], "1");
        EXPECT_EQ(sdk.BaseInfo()["adId"], "unavailable");
        // Compared with the platform's device id, as this value differs between machines, unlike
        // the fixed texts around it.
        EXPECT_EQ(sdk.BaseInfo()["userId"], engine::Platform::Host().Device().uniqueId);
        ASSERT_TRUE(world.UntilStored(1));
        const Json report = world.StoredJson()[0];
        EXPECT_EQ(report["vc"], "1") << "a string, not the host's number";
        // The bare system name, without the "android-" prefix that the reports have when a host
        // answers.
        EXPECT_EQ(report["os"], "macOS");
        EXPECT_EQ(report["rm"], "macOS");
        EXPECT_EQ(report["sm"], "cn");
        EXPECT_EQ(report["la"], "zh");
    }
}
} // namespace
