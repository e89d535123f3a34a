/** @file
 * The A/B test against the development server: the signed request, the decoding of the
 * encrypted answer, the retention data it leaves, its protocol 104 reports and its failures;
 * and the periodic protocols 19 and 104 with their 8-hour checks.
 */
#include "engine/core/debug_log.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "foundation/log.h"
#include "gamesdk/cipher.h"
#include "gamesdk/key.h"
#include "gamesdk/protocol104_helper.h"
#include "gamesdk/protocol19_helper.h"
#include "tests/gamesdk/sdk_test_world.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace foundation;

using namespace sdk_test;
using engine::Prefs;
using GameSdk::Cipher;
using GameSdk::GameSdkManager;
using GameSdk::Json;
using GameSdk::Key;
using GameSdk::Protocol104Helper;
using GameSdk::Protocol19Helper;

namespace
{
/// Sets the locale for the device facts of the test's host (read at first use).
class Locale
{
public:
    // Must be constructed before the SdkWorld of the same test: the device facts are read once, so
    // a later change of locale would not reach the request.
    explicit Locale(const char* name)
    {
        // The old value is copied into a string before setenv runs, because setenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv("LC_ALL"))
            _old = old;
        setenv("LC_ALL", name, 1);
    }
    ~Locale()
    {
        if (_old)
            setenv("LC_ALL", _old->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    // Empty means LC_ALL was not set at all; the destructor then removes the variable again
    // instead of leaving it set to an empty text.
    std::optional<std::string> _old;
};

// What the plan callback delivered. An empty `datas` alone is ambiguous: it holds before the
// callback has run and also after a failed request, so `answered` tells the two apart.
struct AbOutcome
{
    bool answered = false;
    std::optional<Json> datas;
};

/// Starts the SDK (its start-up protocols delivered), asks for the plan and waits for it.
AbOutcome AskPlan(SdkWorld& world, bool isUpgradeUser = true)
{
    AbOutcome outcome;
    // The callback writes into the local `outcome` through a reference, so the function has to
    // wait for it before returning the copy.
    world.Sdk().AbTest(isUpgradeUser,
                       [&outcome](const std::optional<Json>& datas)
                       {
                           outcome.answered = true;
                           outcome.datas = datas;
                       });
    // EXPECT, not ASSERT: a fatal gtest assertion returns without a value and does not compile in
    // a function that returns one.
    EXPECT_TRUE(world.FramesUntil([&] { return outcome.answered; }, 120));
    return outcome;
}

// Creates the SDK and waits for its one start-up report, so that later totals in a test start from
// 1. A fatal failure here leaves only this helper; the calling test runs on.
void StartSdk(SdkWorld& world)
{
    world.Sdk();
    ASSERT_TRUE(world.UntilStored(1));
}

// Protocol 104 reports carry "pn" 6 in the server's store. The order of the store is kept, so
// tests can check which report came first by index.
std::vector<Json> Stored104(const SdkWorld& world)
{
    std::vector<Json> out;
    for (const Json& r : world.StoredJson())
        if (r["pn"] == 6)
            out.push_back(r);
    return out;
}

TEST(SdkAbTest, TheRequestIsSignedAndTheAnswerDecoded)
{
    // The "US" of this locale is what appears as `local=US` in the expected query below.
    Locale locale("en_US.UTF-8");
    SdkWorld world;
    StartSdk(world);
    const AbOutcome outcome = AskPlan(world);
    ASSERT_TRUE(outcome.datas.has_value());
    // Compares against the plan the server was given, so the whole way through encryption, Base64
    // and decoding has to give back the same JSON.
    EXPECT_EQ(*outcome.datas, Json::parse(statsd::StatsServer::DefaultPlan)["datas"]);
    EXPECT_EQ(GameSdkManager::GetABTestValue(outcome.datas), "001a");

    const auto requests = world.Server().Store().AbRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].signatureValid);
    const Json& base = world.Sdk().BaseInfo();
    // The parameter order is part of the expectation, since the signature covers the query as
    // text. The user id is read back from the SDK, and `isupgrade=1` comes from the default
    // argument of AskPlan.
    const std::string expected =
        "gzip=0&pkgname=com.kelvaro.test&sid=sid-7&cid=cid-3&cversion=1002003&local=US"
        "&utm_source=&entrance=1&cdays=1&isupgrade=1&aid=" +
        base["userId"].get<std::string>() +
        "&idfa=unavailable&user_from=-1&sdk_stat=0&prodkey=prod-key-9&campaign=";
    EXPECT_EQ(requests[0].query, expected);
    EXPECT_EQ(GameSdkManager::AbTestQuery(world.Sdk().AbTestParams()), expected);
    // Comparing vectors checks the order as well as the names: the parameters are an ordered
    // object, and the query is written in that order.
    EXPECT_EQ(Keys(world.Sdk().AbTestParams()),
              (std::vector<std::string>{"gzip", "pkgname", "sid", "cid", "cversion", "local", "utm_source",
                                        "entrance", "cdays", "isupgrade", "aid", "idfa", "user_from",
                                        "sdk_stat", "prodkey", "campaign"}));
    // The signature: url-safe Base64 without padding of HMAC-SHA256 over method, path and query.
    const std::string signature = GameSdkManager::AbTestSignature(expected, "ab-access-key");
    EXPECT_EQ(signature,
              Cipher::BytesToBase64String(
                  Cipher::EncryptHmacSHA256("GET\n/cfg\n" + expected + "\n", "ab-access-key"), true));
    // HMAC-SHA256 gives 32 bytes, or 256 bits. At 6 bits a character that takes 43 characters (256
    // / 6 = 42.7, rounded up); padded Base64 would add one '=' to reach 44.
    EXPECT_EQ(signature.size(), 43u);
    EXPECT_EQ(signature.find('='), std::string::npos);

    // The sid comes from the request, the other two ids from the answer's plan. The retention
    // report checked below is filled from these three settings.
    EXPECT_EQ(Prefs::GetString(Key::Protocol104Sid), "sid-7");
    EXPECT_EQ(Prefs::GetString(Key::Protocol104FilterId), "dev-filter");
    EXPECT_EQ(Prefs::GetString(Key::Protocol104AbtestId), "dev-abtest");

    // Three in total: the start-up report, then "ab_request" and "ab_retention", which the answer
    // caused.
    ASSERT_TRUE(world.UntilStored(3));
    const auto reports = Stored104(world);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["op"], "ab_request");
    EXPECT_EQ(reports[0]["et"], "sid-7");
    EXPECT_EQ(reports[0]["ob"], "200");
    EXPECT_EQ(reports[0]["mk"], "");
    EXPECT_EQ(reports[0]["sr"], "1");
    EXPECT_EQ(reports[1]["op"], "ab_retention");
    EXPECT_EQ(reports[1]["et"], "sid-7");
    EXPECT_EQ(reports[1]["ac"], "dev-filter");
    EXPECT_EQ(reports[1]["tb"], "dev-abtest");
    EXPECT_EQ(reports[1]["at"], "dev-abtest") << "every report now carries the group";
}

// The request's log line shows its query with the product key masked.
TEST(SdkAbTest, TheLoggedRequestMasksTheProductKey)
{
    // Logging is opened before the SDK starts, so that the line written for the request is
    // produced and captured.
    Log::SetOpenLog(true);
    engine::LogCapture log;
    SdkWorld world;
    StartSdk(world);
    ASSERT_TRUE(AskPlan(world).datas.has_value());
    Log::SetOpenLog(false);
    // Finding the line first gives the last check its meaning: the key is absent because it was
    // masked, not because nothing was logged.
    EXPECT_TRUE(log.Contains("GameSdkManager.AbTestRequest: start... url="));
    EXPECT_TRUE(log.Contains("&prodkey=***&campaign="));
    EXPECT_FALSE(log.Contains("prod-key-9"));
}

TEST(SdkAbTest, TheParametersOfTheFirstRequestServeTheRun)
{
    SdkWorld world;
    StartSdk(world);
    AskPlan(world, true);
    // Asks again with the opposite flag in the same run. The parameters were built for the first
    // request, so this one still sends `isupgrade=1`, and both queries are equal.
    AskPlan(world, false);
    const auto requests = world.Server().Store().AbRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query, requests[1].query);
    EXPECT_NE(requests[1].query.find("isupgrade=1"), std::string::npos);
}

TEST(SdkAbTest, ValuesThatWouldChangeTheRequestAreEscaped)
{
    SdkWorld world;
    world.SetConfigValue("abtestSid", "a&b=c d#e");
    // The restart makes the next run start with the changed configuration value.
    world.Restart();
    StartSdk(world);
    const AbOutcome outcome = AskPlan(world);
    EXPECT_TRUE(outcome.datas.has_value()) << "signed and verified over the escaped query";
    const auto requests = world.Server().Store().AbRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Each of the four special characters is escaped: & to %26, = to %3D, space to %20 and # to
    // %23. Unescaped, the & would begin a new parameter named b, and the # would cut off the rest
    // of the URL as a fragment.
    EXPECT_NE(requests[0].query.find("&sid=a%26b%3Dc%20d%23e&"), std::string::npos) << requests[0].query;
}

TEST(SdkAbTest, AnAnswerWithoutAnAbTestIdStopsRetentionReports)
{
    WorldSettings settings;
    // A successful plan with a filter id but no "abtest_id", and with an empty list of
    // configurations.
    settings.abPlan =
        R"({"success":true,"status":{"code":0},"datas":{"infos":{"filter_id":"f-1","cfgs":[]}}})";
    SdkWorld world(settings);
    StartSdk(world);
    // An id left from an earlier plan. Without it, the check for an empty setting below would pass
    // even if the answer cleared nothing.
    Prefs::SetString(Key::Protocol104AbtestId, "old");
    const AbOutcome outcome = AskPlan(world);
    ASSERT_TRUE(outcome.datas.has_value());
    EXPECT_EQ(GameSdkManager::GetABTestValue(outcome.datas), "");
    // The answer did carry the filter id "f-1", yet it is not kept: without a test id the filter
    // id is stored as empty too.
    EXPECT_EQ(Prefs::GetString(Key::Protocol104FilterId), "");
    EXPECT_EQ(Prefs::GetString(Key::Protocol104AbtestId), "");
    EXPECT_FALSE(Protocol104Helper::NeedProtocol104ForRetention());
    ASSERT_TRUE(world.UntilStored(2));
    // Gives an unwanted retention report time to arrive; checking at once could pass merely
    // because it was still on its way.
    world.Frames(10);
    const auto reports = Stored104(world);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["op"], "ab_request");
    // The answer's status is an object here, and the report carries it written out as JSON text.
    EXPECT_EQ(reports[0]["ob"], R"({"code":0})");
    world.Sdk().Protocol103(GameSdk::Protocol103Params().SetOpCode("after"));
    ASSERT_TRUE(world.UntilStored(3));
    // With no group stored, "at" falls back to "1"; after an answer with a test id it carries that
    // id instead.
    EXPECT_EQ(world.StoredJson().back()["at"], "1");
}

TEST(SdkAbTest, FailuresAnswerNoDataAndChangeNothing)
{
    struct Case
    {
        const char* name;
        WorldSettings settings;
    };
    // Each case breaks the exchange at a different stage: the signature check, the decryption, and
    // the success flag of a readable answer. All three must look the same to the caller.
    std::vector<Case> cases;
    {
        WorldSettings s;
        s.sdkAbAccessKey = "wrong-access";
        cases.push_back({"bad signature", s});
    }
    {
        WorldSettings s;
        // Eight bytes, a valid DES key length, so decryption does run and gives unusable text. A
        // key of another length takes the configuration error path tested further down.
        s.sdkAbDesKey = "wrongkey";
        cases.push_back({"answer under another key", s});
    }
    {
        WorldSettings s;
        // Both ids are present, so the empty settings afterwards show that the success flag is
        // looked at before anything is saved.
        s.abPlan = R"({"success":false,"datas":{"infos":{"filter_id":"f","abtest_id":"a"}}})";
        cases.push_back({"no success", s});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SdkWorld world(c.settings);
        StartSdk(world);
        const AbOutcome outcome = AskPlan(world);
        EXPECT_TRUE(outcome.answered);
        EXPECT_FALSE(outcome.datas.has_value());
        // No data gives no value at all, unlike a plan that lacks the field, which gives an empty
        // text.
        EXPECT_EQ(GameSdkManager::GetABTestValue(outcome.datas), std::nullopt);
        EXPECT_EQ(Prefs::GetString(Key::Protocol104Sid), "");
        world.Frames(10);
        EXPECT_TRUE(Stored104(world).empty());
    }

    // No server at all.
    SdkWorld world;
    // Nothing listens on this port, so the connection itself fails and no HTTP answer exists to be
    // read.
    world.SetConfigValue("abtestServer", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    world.Restart();
    StartSdk(world);
    EXPECT_FALSE(AskPlan(world).datas.has_value());
}

TEST(SdkAbTest, AnAbKeyThatCannotDecryptIsAConfigurationError)
{
    WorldSettings settings;
    // Seven bytes, one short of a DES key.
    settings.sdkAbDesKey = "seven77";
    SdkWorld world(settings);
    StartSdk(world);
    // The capture begins after start-up, so the error count below covers just the two plan
    // requests.
    engine::LogCapture log;
    EXPECT_FALSE(AskPlan(world).datas.has_value());
    EXPECT_FALSE(AskPlan(world).datas.has_value());
    // Two requests failed but one error was logged. The message names the setting to correct and
    // leaves out its value.
    EXPECT_EQ(log.Count(engine::LogChannel::Error), 1);
    EXPECT_TRUE(log.Contains("\"abtestDesKey\""));
    EXPECT_FALSE(log.Contains("seven77"));
}

TEST(SdkAbTest, AnAnswerNestedTooDeepIsRefused)
{
    const auto nested = [](int depth)
    {
        // Builds arrays within arrays: nested(2) is "[[]]".
        return std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    // The status comes last: the development server reads the plan with the same JSON reader,
    // whose ordered objects copy their members (by recursion) when a later member is added.
    const std::string plan = R"({"success":true,"datas":{"infos":{"filter_id":"f","abtest_id":"a",)"
                             R"("cfgs":[{"difficulty_number":"003c"}]}},"status":%})";
    // Puts `status` in place of the single '%' in the plan; the text before and after it is left
    // as it was.
    const auto withStatus = [&](const std::string& status)
    { return plan.substr(0, plan.find('%')) + status + plan.substr(plan.find('%') + 1); };

    // Found by review, confirmed under the sanitizers: the status of this answer (200 kB) was
    // written out for protocol 104 by recursion, once per level, and ran out of stack.
    WorldSettings settings;
    settings.abPlan = withStatus(nested(100000));
    SdkWorld world(settings);
    StartSdk(world);
    EXPECT_FALSE(AskPlan(world).datas.has_value());
    // The plan had success and both ids, so an empty sid shows that the answer was refused as a
    // whole, not just its status.
    EXPECT_EQ(Prefs::GetString(Key::Protocol104Sid), "");

    // The decoder on its own: a sensible depth is read, a body that is not Base64 is none.
    const std::string key = "abdeskey";
    // Builds a body as the decoder expects it: DES first, then url-safe Base64 without padding.
    const auto body = [&](const std::string& text)
    { return Cipher::BytesToBase64String(Cipher::EncryptDES(text, key), true); };
    const Json shallow = GameSdkManager::ReadAbTestAnswer(body(withStatus(nested(20))), key);
    EXPECT_EQ(GameSdkManager::GetABTestValue(shallow.at("datas")), "003c");
    // Refusal is reported as a null JSON value, both for excessive depth and for text that cannot
    // be Base64, such as one with a space and '!'.
    EXPECT_TRUE(GameSdkManager::ReadAbTestAnswer(body(withStatus(nested(100000))), key).is_null());
    EXPECT_TRUE(GameSdkManager::ReadAbTestAnswer("not base64!", key).is_null());
}

TEST(SdkAbTest, ThePlanValueIsReadAlongItsPath)
{
    // The value is taken from the first entry of "cfgs"; the empty second entry has no effect.
    EXPECT_EQ(GameSdkManager::GetABTestValue(
                  Json::parse(R"({"infos":{"cfgs":[{"difficulty_number":"001b"},{}]}})")),
              "001b");
    EXPECT_EQ(GameSdkManager::GetABTestValue(Json::parse(R"({"infos":{}})")), "");
    // A "cfgs" of the wrong type reads like a missing one and gives an empty text, so a malformed
    // plan does not throw here.
    EXPECT_EQ(GameSdkManager::GetABTestValue(Json::parse(R"({"infos":{"cfgs":"x"}})")), "");
    EXPECT_EQ(GameSdkManager::GetABTestValue(std::nullopt), std::nullopt);
}

// --- The periodic protocols -----------------------------------------------------------------

/// How many stored reports match `pn` (and, when given, `op`).
std::size_t CountStored(const SdkWorld& world, int pn, const char* op = nullptr)
{
    // The condition is added as 0 or 1. A null `op` matches every report of that `pn`, and a
    // report without "op" is compared as an empty text.
    std::size_t n = 0;
    for (const Json& r : world.StoredJson())
        n += r["pn"] == pn && (!op || r.value("op", "") == op);
    return n;
}

TEST(SdkPeriodic, EachRunStartsWithRetentionThenProtocol19)
{
    SdkWorld world;
    // Ends the run first, so that the test can open the stored settings itself and prepare them
    // for the next start.
    world.EndRun();
    ASSERT_TRUE(Prefs::Open(world.DataDir()));
    Protocol104Helper::SaveDataForRetention("sid-7", "f-2", "ab-2");
    // Passing -1 records the current time.
    Protocol19Helper::RecordProtocol19Time(-1); // recent: the start sends it anyway
    // The prepared values are saved and the store closed before the next run opens the same
    // folder.
    Prefs::Save();
    Prefs::Close();
    world.StartRun();
    world.Sdk();
    ASSERT_TRUE(world.UntilStored(2));
    const auto reports = world.StoredJson();
    EXPECT_EQ(reports[0]["op"], "ab_retention");
    EXPECT_EQ(reports[0]["ac"], "f-2");
    EXPECT_EQ(reports[1]["pn"], 1);
    // Both records are renewed by the start; the margin of 2 seconds covers the time between
    // sending and this check.
    EXPECT_NEAR(Prefs::GetInt(Key::PrefLastUploadProtocol19Time), engine::Clock::UnixSeconds(), 2);
    EXPECT_NEAR(Prefs::GetInt(Key::PrefLastUploadProtocol104Time), engine::Clock::UnixSeconds(), 2);
}

TEST(SdkPeriodic, Every8HoursWhileTheAppRunsAndNotBeforeTheClockPassesTheRecord)
{
    SdkWorld world;
    world.Sdk();
    ASSERT_TRUE(world.UntilStored(1));
    // Saved only after start-up, so the start had no retention data to report; any "ab_retention"
    // seen below comes from the periodic check.
    Protocol104Helper::SaveDataForRetention("sid-7", "f-3", "ab-3");
    constexpr int MINUTE = 3600 + 60; // frames: one check interval and a little more

    world.Frames(MINUTE);
    EXPECT_EQ(CountStored(world, 1), 1u);

    // The device clock set back by a day: no check is due until it passes the record by 8 hours.
    engine::Clock::SetOffsetSeconds(-86400);
    // The elapsed time is now about -86400 seconds, far below the 28800 that make a report due.
    world.Frames(MINUTE);
    EXPECT_EQ(CountStored(world, 1), 1u);
    EXPECT_EQ(CountStored(world, 6, "ab_retention"), 0u);

    // The offset replaces the earlier one instead of adding to it. The clock now stands 28920
    // seconds ahead of real time, which is 8 hours and 2 minutes past the records made at start.
    engine::Clock::SetOffsetSeconds(28800 + 120);
    ASSERT_TRUE(world.FramesUntil([&] { return CountStored(world, 1) == 2; }, MINUTE));
    ASSERT_TRUE(world.FramesUntil([&] { return CountStored(world, 6, "ab_retention") == 1; }, MINUTE));
    // Recorded again: the next one is 8 hours away.
    world.Frames(MINUTE);
    EXPECT_EQ(CountStored(world, 1), 2u);
    EXPECT_TRUE(Protocol19Helper::Instance().IsTimeToProtocol19() == false);
}

TEST(SdkPeriodic, TimeRecordsKeepUnixSeconds)
{
    SdkWorld world;
    // 1000 is a moment shortly after the start of 1970, so the 8 hours have long passed and the
    // protocol is due.
    Protocol19Helper::RecordProtocol19Time(1000);
    EXPECT_EQ(Prefs::GetInt(Key::PrefLastUploadProtocol19Time), 1000);
    EXPECT_TRUE(Protocol19Helper::IsTimeToProtocol19());
    // -1 stands for the current time, so nothing is due right after it.
    Protocol104Helper::RecordProtocol104Time(-1);
    EXPECT_FALSE(Protocol104Helper::IsTimeToProtocol104());
    Prefs::DeleteKey(Key::PrefLastUploadProtocol104Time);
    EXPECT_TRUE(Protocol104Helper::IsTimeToProtocol104()) << "absent counts as 0";
}
} // namespace
