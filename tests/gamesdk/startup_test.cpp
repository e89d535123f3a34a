/** @file
 * SDK start-up: the instance and its object, the configuration and its failures, install
 * facts, the open counter, the advertising id with its time-out, init-finished listeners, and
 * that keys and tokens never reach a log.
 */
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/platform.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "foundation/log.h"
#include "gamesdk/cipher.h"
#include "gamesdk/key.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/sdk_config.h"
#include "tests/gamesdk/sdk_test_world.h"

#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace foundation;

using namespace sdk_test;
using engine::Prefs;
using GameSdk::GameSdkManager;
using GameSdk::GameSdkManagerBase;
using GameSdk::Key;

namespace
{
// Compares addresses, so the component found by its scene path has to be the very instance that
// `Instance()` returns, not just another of the same type.
TEST(SdkStartup, TheInstanceLivesOnItsOwnKeptObject)
{
    SdkWorld world;
    GameSdkManager& sdk = world.Sdk();
    EXPECT_EQ(&GameSdkManager::Instance(), &sdk);
    engine::SceneObject* object = engine::SceneObject::FindByPath("/GameSdkManager");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKeptAcrossLoads());
    EXPECT_EQ(object->GetComponent<GameSdkManager>(), &sdk);
    EXPECT_NE(engine::SceneObject::FindByPath("/AppsFlyerTrackerCallbacks"), nullptr);
    EXPECT_TRUE(sdk.initStarted());
    EXPECT_EQ(sdk.androidLibraryRoot(), "com.example.gamesdk");
    EXPECT_EQ(sdk.Config()["abtestSid"], "sid-7");
}

TEST(SdkStartup, WithoutAConfigurationStartUpThrowsAndNeverFinishes)
{
    SdkWorld world;
    // Replaces the file that starting the run selected. It has to happen before the first `Sdk()`
    // call, because the configuration is loaded while the SDK is created.
    GameSdk::SdkConfig::UseConfigFile(world.DataDir() / "missing.json");
    try
    {
        world.Sdk();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Cannot load GameSDK/Resources/config.json");
    }
    // The exception came after the instance existed, so what start-up did before failing can still
    // be examined through it.
    GameSdkManager* sdk = GameSdkManager::InstanceIfAny();
    ASSERT_NE(sdk, nullptr) << "the instance is kept";
    EXPECT_NE(sdk->Scheduler(), nullptr) << "the queue was created first";
    EXPECT_EQ(Prefs::GetInt(Key::PrefInstallDays), 1) << "install facts were updated first";
    // 300 frames are 5 s, longer than the 3 s advertising id time-out, so a start-up that was
    // merely waiting for the id would have finished by now.
    world.Frames(300);
    EXPECT_FALSE(sdk->initFinished());
}

TEST(SdkStartup, TheConfigurationFileIsCheckedForTheCommandLine)
{
    testing_support::TempDir dir;
    std::ofstream(dir / "bad.json") << "[1,2]";
    std::ofstream(dir / "good.json") << R"({"server":"http://127.0.0.1:1"})";
    // A returned value is the problem found, and an empty optional means the file is usable. The
    // array in bad.json is valid JSON and is still refused, as the configuration must be an
    // object.
    EXPECT_TRUE(GameSdk::SdkConfig::CheckConfigFile(dir / "missing.json").has_value());
    EXPECT_TRUE(GameSdk::SdkConfig::CheckConfigFile(dir / "bad.json").has_value());
    EXPECT_FALSE(GameSdk::SdkConfig::CheckConfigFile(dir / "good.json").has_value());
}

TEST(SdkStartup, AConfigurationNestedTooDeepIsRefusedAsNotAnObject)
{
    // Found by review, confirmed under the sanitizers: reading this file (200 kB) copied the
    // deep member by recursion, once per level, when the next member was added, and ran out
    // of stack at start-up.
    SdkWorld world;
    const auto file = world.DataDir() / "deep.json";
    // The brackets balance, so the text is well-formed JSON and only its depth of 100000 can be
    // the reason for refusal. The member after the deep one matters: adding it is what made the
    // deep one be copied.
    std::ofstream(file) << R"({"a":)" << std::string(100000, '[') << std::string(100000, ']')
                        << R"(,"server":"http://127.0.0.1:1"})";
    // The command line check and the real start-up are tried on the same file, since both have to
    // refuse it without running out of stack.
    EXPECT_TRUE(GameSdk::SdkConfig::CheckConfigFile(file).has_value());
    GameSdk::SdkConfig::UseConfigFile(file);
    try
    {
        world.Sdk();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("is not a JSON object"), std::string::npos) << e.what();
    }
}

TEST(SdkStartup, TheShippedConfigurationHasEveryKey)
{
    GameSdk::SdkConfig::UseConfigFile(testing_support::SourceDir() / "data/GameSDK/Resources/config.json");
    const auto text = GameSdk::SdkConfig::LoadText();
    // Drops the override before the assertion below, which would leave the function on failure and
    // let later tests load the shipped file.
    GameSdk::SdkConfig::UseConfigFile({});
    ASSERT_TRUE(text.has_value());
    const auto config = nlohmann::json::parse(*text);
    for (const char* key :
         {"server", "project", "token", "key", "postTimeout", "googleAdIdTimeout", "multipleDataLimit",
          "androidLibraryRoot", "appsflyerDevKey", "appsflyerDebug", "androidSdkPackageName",
          "initBonanzaAuto", "showGameSdkUnencryptedData", "abtestServer", "abtestSid", "abtestCid",
          "abtestProdKey", "abtestAccessKey", "abtestDesKey"})
        EXPECT_TRUE(config.contains(key)) << key;
    // An empty text means the key has no problem, so the shipped keys have to be usable for
    // encryption and not merely present.
    EXPECT_EQ(GameSdk::Cipher::DesKeyProblem(config["key"].get<std::string>()), "");
    EXPECT_EQ(GameSdk::Cipher::DesKeyProblem(config["abtestDesKey"].get<std::string>()), "");
}

TEST(SdkStartup, AFreshInstallRecordsItsFacts)
{
    SdkWorld world;
    world.Sdk();
    // The default of -1 tells a missing entry from a stored 0. That matters for the last version
    // below, which a fresh install has to store as 0.
    EXPECT_EQ(Prefs::GetInt(Key::PrefFirstAppVersionCode, -1), 1002003);
    EXPECT_EQ(Prefs::GetInt(Key::PrefCurrentAppVersionCode, -1), 1002003);
    EXPECT_EQ(Prefs::GetInt(Key::PrefLastAppVersionCode, -1), 0);
    const engine::CivilTime today = engine::Clock::ToCivil(engine::Clock::NowTicks());
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", today.month, today.day, today.year);
    EXPECT_EQ(Prefs::GetString(Key::PrefInstallDate), date);
    // The day of installation counts as day 1, not 0.
    EXPECT_EQ(Prefs::GetInt(Key::PrefInstallDays), 1);
    EXPECT_EQ(Prefs::GetInt(Key::PrefUserOpenCount), 1);
}

TEST(SdkStartup, AnUpgradeKeepsTheFirstVersionAndDaysNeverGoDown)
{
    WorldSettings settings;
    settings.versionName = "1.0.9";
    SdkWorld world(settings);
    world.Sdk();
    // Waiting for the report makes sure the counter has been reset before the run ends; otherwise
    // the next open would be counted on top of this one.
    ASSERT_TRUE(world.UntilStored(1)); // protocol 19 resets the open counter

    // Three days later, version 1.1.0.
    world.EndRun();
    {
        // The same data folder: only the host's version changes.
        world.StartRun(/*clockOffsetHours=*/3 * 24.0);
        // Starting the run installed a host with the world's own version, 1.0.9, so the newer one
        // has to be set afterwards, and before the SDK reads it.
        engine::HostSettings host;
        host.app = {"com.kelvaro.test", "1.1.0", 1001000};
        host.dataDir = world.DataDir();
        host.openLinks = false;
        engine::Platform::SetHost(std::make_unique<engine::DesktopHostApplication>(host));
    }
    world.Sdk();
    EXPECT_EQ(Prefs::GetInt(Key::PrefFirstAppVersionCode), 1000009);
    EXPECT_EQ(Prefs::GetInt(Key::PrefLastAppVersionCode), 1000009);
    EXPECT_EQ(Prefs::GetInt(Key::PrefCurrentAppVersionCode), 1001000);
    // Day 1 was the day of installation, so three days later is day 4.
    EXPECT_EQ(Prefs::GetInt(Key::PrefInstallDays), 4);
    EXPECT_EQ(Prefs::GetInt(Key::PrefUserOpenCount), 1)
        << "this run's open; the first run's protocol 19 reset it";

    // The device date set back by a week: the count stays.
    world.Restart();
    // Set after the restart, because starting a run applies its own clock offset of 0. The date
    // now lies before the installation, and the stored 4 has to survive that. The restart also
    // brought back the 1.0.9 host, so only the day count is checked here.
    engine::Clock::SetOffsetSeconds(-7 * 86400);
    world.Sdk();
    EXPECT_EQ(Prefs::GetInt(Key::PrefInstallDays), 4);
}

TEST(SdkStartup, AnInstallDateThatDoesNotParseIsKeptAndCountsAsToday)
{
    SdkWorld world;
    world.EndRun();
    // The stored settings are open only during a run, so the test opens them itself between two
    // runs and closes them again for `StartRun`. No SDK was created in the first run, so these are
    // the only install facts in the folder.
    ASSERT_TRUE(Prefs::Open(world.DataDir()));
    Prefs::SetString(Key::PrefInstallDate, "2024.13.45");
    Prefs::SetInt(Key::PrefInstallDays, 9);
    Prefs::Save();
    Prefs::Close();
    world.StartRun();
    world.Sdk();
    EXPECT_EQ(Prefs::GetString(Key::PrefInstallDate), "2024.13.45");
    // A date counted as today would give day 1, but the count never goes down, so the stored 9
    // stays.
    EXPECT_EQ(Prefs::GetInt(Key::PrefInstallDays), 9);
}

// The expected codes take each part as a group worth 1000 times the next: "2.10" is 2 * 1000 + 10
// = 2010. An unreadable or empty part counts as 0 and keeps its place, so "1.x.2" and "1..2" both
// give 1000002. The number of parts matters too: "2.10" comes out lower than "1.0.9".
TEST(SdkStartup, VersionCodesAndUpgradeUsers)
{
    struct Case
    {
        const char* name;
        int code;
    };
    for (const Case& c : {Case{"1.2.3", 1002003},
                          {"2.10", 2010},
                          {"1.0.9", 1000009},
                          {"3", 3},
                          {"1.x.2", 1000002},
                          {"", 0},
                          {"1..2", 1000002}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GameSdkManagerBase::GetAppVersionCode(c.name), c.code);
    }

    SdkWorld world; // first version 1.2.3
    GameSdkManager& sdk = world.Sdk();
    // The first installed version, 1.2.3, is older than 1.3.0, so this user upgraded to it. For
    // 1.2.3 itself the answer is no, and that 0 is stored as well.
    EXPECT_TRUE(sdk.IsUpgradeUser("plan", "1.3.0", false));
    EXPECT_EQ(Prefs::GetInt("upgrade_plan_1.3.0", -1), 1);
    EXPECT_FALSE(sdk.IsUpgradeUser("plan", "1.2.3", false));
    EXPECT_EQ(Prefs::GetInt("upgrade_plan_1.2.3", -1), 0);
    // A game history says upgrade without storing anything; a stored answer wins.
    EXPECT_TRUE(sdk.IsUpgradeUser("other", "1.0.0", true));
    EXPECT_FALSE(Prefs::HasKey("upgrade_other_1.0.0"));
    // The 0 stored above for this name and version outweighs the history flag, which alone would
    // have given true.
    EXPECT_FALSE(sdk.IsUpgradeUser("plan", "1.2.3", true));
}

TEST(SdkStartup, TheHostsAdvertisingIdFinishesStartUpOnALaterFrame)
{
    SdkWorld world;
    GameSdkManager& sdk = world.Sdk();
    EXPECT_FALSE(sdk.initFinished()) << "the host answers by message, never inside the call";
    EXPECT_EQ(sdk.BaseInfo()["adId"], "unavailable");
    int fired = 0;
    sdk.AddInitFinishedListener([&] { ++fired; });
    // Five frames are far below the 3 s time-out, so only the host's answer can have finished
    // start-up. The id itself cannot show this, as it reads "unavailable" both before and after.
    ASSERT_TRUE(world.FramesUntil([&] { return sdk.initFinished(); }, 5));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(sdk.GoogleId(), "unavailable");
    world.Frames(10);
    EXPECT_EQ(fired, 1);

    // Added after the finish: runs at once, then is forgotten.
    int late = 0;
    sdk.AddInitFinishedListener([&] { ++late; });
    EXPECT_EQ(late, 1);
    // Adding another late listener must not run the earlier ones a second time.
    sdk.AddInitFinishedListener([] {});
    EXPECT_EQ(late, 1);
    EXPECT_EQ(fired, 1);
}

TEST(SdkStartup, BaseInformationComesFromTheHostWithTheAndroidPrefix)
{
    SdkWorld world;
    world.SetConfigValue("androidSdkPackageName", "com.kelvaro.store");
    // A changed configuration reaches the SDK only in a new run.
    world.Restart();
    GameSdkManager& sdk = world.Sdk();
    const auto& base = sdk.BaseInfo();
    // The expected values come from asking the host directly, so the test does not depend on the
    // machine's own data.
    const auto host = nlohmann::ordered_json::parse(engine::AsString(engine::Platform::Host().CallStatic(
        "com.example.gamesdk.phoneinfo.PhoneInfo", "getBaseInfos", {engine::JavaObject::Activity()})));
    EXPECT_EQ(base["osVersion"], "android-" + host["osVersion"].get<std::string>());
    EXPECT_EQ(base["userId"], host["userId"]);
    EXPECT_EQ(base["versionCode"], host["versionCode"]);
    // The configured name replaces the host's own, which is "com.kelvaro.test".
    EXPECT_EQ(base["packageName"], "com.kelvaro.store");
}

TEST(SdkStartup, TheAdIdTimeOutFinishesStartUpAndALateIdStillArrives)
{
    SdkWorld world;
    // The id is requested during SDK start-up, so the host has to be in place before the first
    // `Sdk()` call.
    SlowAdIdHost& host = InstallSlowHost(world);
    GameSdkManager& sdk = world.Sdk();
    EXPECT_EQ(host.adIdRequests, 1);
    int fired = 0;
    sdk.AddInitFinishedListener([&] { ++fired; });
    // 170 frames are about 2.83 s, just short of the time-out. The 20 more allowed below end at
    // about 3.17 s, so together they bracket the 3 s.
    world.Frames(170); // "googleAdIdTimeout" is 3 s
    EXPECT_FALSE(sdk.initFinished());
    ASSERT_TRUE(world.FramesUntil([&] { return sdk.initFinished(); }, 20));
    EXPECT_EQ(sdk.GoogleId(), "unavailable");
    EXPECT_EQ(fired, 1);

    host.Answer("38400000-8cf0-11bd-b23e-10b96e40000d");
    world.Frames(3);
    EXPECT_EQ(sdk.BaseInfo()["adId"], "38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_EQ(fired, 1) << "start-up does not finish twice";
    EXPECT_EQ(world.Stored().size(), 1u) << "one protocol 19";
}

TEST(SdkStartup, AnEmptyAdIdAnswerCountsAsUnavailable)
{
    SdkWorld world;
    SlowAdIdHost& host = InstallSlowHost(world);
    GameSdkManager& sdk = world.Sdk();
    host.Answer("");
    // Well within the time-out, so it is the empty answer that finishes start-up.
    ASSERT_TRUE(world.FramesUntil([&] { return sdk.initFinished(); }, 5));
    EXPECT_EQ(sdk.GoogleId(), "unavailable");
    EXPECT_EQ(sdk.BaseInfo()["adId"], "unavailable");
}

TEST(SdkStartup, AKeyThatCannotEncryptIsOneConfigurationErrorAndNoReportIsQueued)
{
    // The first key is shorter than the eight bytes DES needs. The second has the right length but
    // is one of the weak keys of DES.
    for (const char* key : {"short", "\x01\x01\x01\x01\x01\x01\x01\x01"})
    {
        SCOPED_TRACE(key);
        WorldSettings settings;
        settings.encrypt = true;
        settings.desKey = key;
        SdkWorld world(settings);
        // Starts before the SDK is created, so that errors logged during start-up are counted.
        engine::LogCapture log;
        world.Sdk();
        world.Sdk().Protocol103(GameSdk::Protocol103Params().SetOpCode("x"));
        world.Frames(30);
        EXPECT_EQ(log.Count(engine::LogChannel::Error), 3)
            << "the configuration error once, two reports refused";
        EXPECT_TRUE(log.Contains("GameSdk configuration error: \"key\""));
        EXPECT_FALSE(log.Contains(key));
        EXPECT_EQ(world.Server().AttemptCount(), 0u);
        // The refused reports were not kept for a later attempt either.
        EXPECT_EQ(world.Queue().ScheduledCount(), 0);
    }
}

TEST(SdkStartup, KeysAndTokensNeverReachALog)
{
    Log::SetOpenLog(true);
    // Declared outside the block below, so it also catches what is logged while the world is torn
    // down.
    engine::LogCapture log;
    {
        WorldSettings settings;
        settings.encrypt = true;
        SdkWorld world(settings);
        world.Sdk();
        ASSERT_TRUE(world.UntilStored(1));
        // From here on the test drives separate paths that handle keys or tokens: the printed curl
        // command, the A/B request and a post that the server fails.
        world.Sdk().LogCurlCommand(nlohmann::ordered_json{{"pn", 4}});
        bool answered = false;
        world.Sdk().AbTest(true, [&](const auto&) { answered = true; });
        ASSERT_TRUE(world.FramesUntil([&] { return answered; }, 60));
        world.Server().FailNext(1);
        world.Sdk().Protocol103(GameSdk::Protocol103Params().SetOpCode("x"));
        world.Frames(5);
    }
    // The switch outlives this test, so it is turned off before an assertion can leave the
    // function.
    Log::SetOpenLog(false);
    // Guards the checks for absence below, which an empty log would pass without proving anything.
    ASSERT_GT(log.Lines().size(), 10u);
    EXPECT_TRUE(log.Contains("PostScheduler.Post: "));
    EXPECT_FALSE(log.Contains("unencrypted data")) << "behind its flag";
    for (const char* secret : {SdkWorld::TOKEN, "k3lv4r0!", "ab-access-key", "abdeskey", "dev-key-for-tests"})
        EXPECT_FALSE(log.Contains(secret)) << secret;
}

// The counterpart of the previous test: with the flag set, the report's plain JSON has to appear
// although encryption is on.
TEST(SdkStartup, UnencryptedDataIsLoggedOnlyWhenConfigured)
{
    Log::SetOpenLog(true);
    engine::LogCapture log;
    {
        WorldSettings settings;
        settings.encrypt = true;
        settings.showUnencrypted = true;
        SdkWorld world(settings);
        world.Sdk();
        ASSERT_TRUE(world.UntilStored(1));
    }
    Log::SetOpenLog(false);
    EXPECT_TRUE(log.Contains("unencrypted data=  [{\"pn\":1,"));
}
} // namespace
