/** @file
 * The desktop's answers to the Java calls of the host bridge: every call of the contract is
 * answered with the right type, calls outside it fail as the phone's bridge fails, and the
 * calls with an effect (mail, clipboard, toast, advertising id, pictures) have it.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/desktop_java_bridge.h"
#include "platform_test_support.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace
{
using namespace engine;
using platform_test::MessageLog;
namespace fs = std::filesystem;

// Checks the bridge by calling it with a class name, a method name and typed arguments, then
// reading the typed result or the text of the JavaCallError. Effects are watched from outside:
// links land in a vector instead of a mail program, toasts and clipboard are read back from the
// host, and pictures go to a folder under a temporary directory. Answers promised for later are
// queued as messages to a named scene object, and they arrive only when the engine steps a frame
// and polls the host. A test that expects such a message must therefore create its receiver and
// step a frame before it looks.
const JavaObject ACTIVITY = JavaObject::Activity();
constexpr const char* UTILS = DesktopJavaBridge::HOST_UTILS_CLASS;
constexpr const char* PHONE_INFO = "com.tycora.sdk.phoneinfo.PhoneInfo";

// Gives a test its own engine and host over a temporary directory. The poll registered with the
// engine captures this fixture, so frames may be stepped only while the fixture lives.
class JavaBridgeTest : public ::testing::Test
{
protected:
    JavaBridgeTest()
    {
        HostSettings settings;
        settings.dataDir = dir / "data";
        settings.galleryDir = dir / "Pictures";
        // Recording the address and returning true makes the host believe the link was opened, so
        // a test can inspect the exact URL and nothing starts on the machine running it.
        settings.urlOpener = [this](const std::string& url)
        {
            opened.push_back(url);
            return true;
        };
        host = std::make_unique<DesktopHostApplication>(std::move(settings));
        // Without this system a stepped frame would not poll the host, and the tests that wait for
        // a message would find their receivers empty.
        engine.AddSystem(FramePhase::Poll, "host", [this](float) { host->Poll(); });
    }
    std::string Text(const JavaValue& v) { return AsString(v); }

    // Members go in reverse order, so the host is destroyed first, while the engine and the vector
    // that its URL callback writes to still exist. The temporary directory goes last.
    testing_support::TempDir dir;
    Engine engine;
    std::vector<std::string> opened;
    std::unique_ptr<DesktopHostApplication> host;
};

TEST_F(JavaBridgeTest, AnswersEveryCallOfTheContractWithItsType)
{
    // The C++ type of an argument decides the Java parameter type: std::int32_t stands for int and
    // std::int64_t for long. That is why the fixed-width types are spelled out;
    // setChestNotificationTime takes (Activity, int, long) here and is refused with two ints in
    // the next test.
    const std::string S = "s";
    const auto I = std::int32_t{1};
    const auto L = std::int64_t{1000};
    struct Call
    {
        const char* className; // nullptr: on the activity
        const char* method;
        JavaArgs args;
        // Compared with JavaTypeName of the result, so an object result is checked by its class
        // name and a call without a result by "void".
        const char* resultType;
    };
    // Overloads get a row each, since the argument list is part of the lookup: sendMessage is
    // asked with three ints and again with a string after them, and makeText takes its duration
    // both as a name and as an int.
    const std::vector<Call> calls = {
        {nullptr, "readyToHideSplashScreen", {1.5f}, "void"},
        {nullptr, "hideSplashScreen", {}, "void"},
        {nullptr, "sendMessage", {I, I, I}, "void"},
        {nullptr, "sendMessage", {I, I, I, S}, "void"},
        {nullptr, "PostHostMessage", {I, I, I, L}, "void"},
        {nullptr, "PostMessage", {I, I, I, S, L}, "void"},
        {nullptr, "getInternalStorage", {}, "String"},
        {nullptr, "getScreenDensity", {}, "float"},
        {nullptr, "getSystemService", {std::string("vibrator")}, DesktopJavaBridge::VIBRATOR_CLASS},
        {UTILS, "getPhead", {ACTIVITY}, "String"},
        {UTILS, "getBuychannel", {}, "String"},
        {UTILS, "getUseFrom", {}, "int"},
        {UTILS, "getAndroidId", {ACTIVITY}, "String"},
        {UTILS, "getDeviceInfo", {ACTIVITY}, "String"},
        {UTILS, "isMarketExist", {ACTIVITY}, "boolean"},
        {UTILS, "setChestNotificationTime", {ACTIVITY, I, L}, "void"},
        {UTILS, "shareImage", {ACTIVITY, S, I, I, true, S}, "void"},
        {UTILS, "getLang", {ACTIVITY}, "String"},
        {UTILS, "getCountry", {ACTIVITY}, "String"},
        {UTILS, "getDefaultCountry", {ACTIVITY}, "String"},
        {UTILS, "setLocalizationLanguage", {ACTIVITY, std::string("th")}, "void"},
        {DesktopJavaBridge::STATS_UPLOADER_CLASS,
         "getInstance",
         {ACTIVITY},
         DesktopJavaBridge::STATS_UPLOADER_CLASS},
        {DesktopJavaBridge::CAMPAIGN_TRACKER_CLASS, "trackEvent", {ACTIVITY, S}, "void"},
        {DesktopJavaBridge::CAMPAIGN_TRACKER_CLASS, "trackEvent", {ACTIVITY, S, I}, "void"},
        {DesktopJavaBridge::CAMPAIGN_TRACKER_CLASS, "trackPurchaseEvent", {ACTIVITY, S, I, S}, "void"},
        {DesktopJavaBridge::CAMPAIGN_TRACKER_CLASS, "trackEventTotalCount", {ACTIVITY, S, I}, "void"},
        {DesktopJavaBridge::ABTEST_BRIDGE_CLASS, "isInterstitialWild", {ACTIVITY}, "boolean"},
        {DesktopJavaBridge::ABTEST_BRIDGE_CLASS, "GetSubscriptionPatternAbtest", {ACTIVITY}, "int"},
        {DesktopJavaBridge::ABTEST_BRIDGE_CLASS, "GetSubscriptionFakeCountAbtest", {ACTIVITY}, "long[]"},
        {DesktopJavaBridge::ABTEST_BRIDGE_CLASS, "GetInfoFlowAbtestResult", {ACTIVITY}, "boolean"},
        {DesktopJavaBridge::STORE_HELPER_CLASS, "goToGooglePlayStore", {ACTIVITY}, "void"},
        {DesktopJavaBridge::TOAST_CLASS,
         "makeText",
         {ACTIVITY, S, std::string("LENGTH_SHORT")},
         DesktopJavaBridge::TOAST_CLASS},
        {DesktopJavaBridge::TOAST_CLASS,
         "makeText",
         {ACTIVITY, S, std::int32_t{0}},
         DesktopJavaBridge::TOAST_CLASS},
        {PHONE_INFO, HostApplication::BASE_INFOS_METHOD, {ACTIVITY}, "String"},
    };
    // Started before the calls, so the search for the upload notice further down covers what is
    // logged from here on.
    LogCapture log;
    for (const Call& c : calls)
    {
        // Names the class and the signature in a failure message; without it a failing row could
        // not be told from its neighbours, as they share the same two expectations.
        SCOPED_TRACE(std::string(c.className ? c.className : "activity") + "." +
                     JavaSignature(c.method, c.args));
        JavaValue result;
        // A null class name sends the row to the activity as an instance call, anything else is a
        // static call. The expectation catches a throw and lets the loop go on, so one unanswered
        // call does not hide the rows after it.
        EXPECT_NO_THROW(result = c.className ? host->CallStatic(c.className, c.method, c.args)
                                             : host->Call(ACTIVITY, c.method, c.args));
        EXPECT_EQ(JavaTypeName(result), c.resultType);
    }

    // The upload methods belong to the instance and not to the class, so they need the object from
    // getInstance first and cannot be rows of the table above.
    const JavaObject uploader =
        AsObject(host->CallStatic(DesktopJavaBridge::STATS_UPLOADER_CLASS, "getInstance", {ACTIVITY}));
    EXPECT_NO_THROW(host->Call(uploader, "upload101Statistics", {S, S, S, S, true}));
    EXPECT_NO_THROW(host->Call(uploader, "upload103Statistics", {S, S, I}));
    EXPECT_NO_THROW(host->Call(uploader, "upload103Statistics", {S, S, I, S}));
    EXPECT_TRUE(log.Contains("not uploaded from the desktop"));

    // The two build fields must agree with what the host reports about the app, so game code gets
    // the same version whichever way it asks.
    EXPECT_EQ(AsInt(host->GetStaticField(DesktopJavaBridge::BUILD_CONFIG_CLASS, "VERSION_CODE")),
              host->App().versionCode);
    EXPECT_EQ(AsString(host->GetStaticField(DesktopJavaBridge::BUILD_CONFIG_CLASS, "VERSION_NAME")),
              host->App().versionName);
    // The table includes goToGooglePlayStore and shareImage, so this also holds those two to
    // opening no link through the host's URL opener.
    EXPECT_TRUE(opened.empty()) << "none of these opens anything";
}

TEST_F(JavaBridgeTest, CallsOutsideTheContractFailAsOnThePhone)
{
    struct Case
    {
        const char* className;
        const char* method;
        JavaArgs args;
        // A fragment that must occur in the exception's text. Some rows give the whole message,
        // others just the exception's name or the printed signature.
        const char* error;
    };
    // The rows fail for different reasons: an unknown class, a missing argument, an int where a
    // long is due, a misspelt method, and a matching signature with a duration name that is not
    // known. The last one passes the lookup and is refused by the method itself, hence the other
    // exception name.
    for (const Case& c : {
             Case{"com.nobody.Missing",
                  "anything",
                  {},
                  "java.lang.ClassNotFoundException: com.nobody.Missing"},
             Case{UTILS,
                  "getLang",
                  {},
                  "java.lang.NoSuchMethodError: static com.hostlib.util.HostAppUtils.getLang()"},
             Case{UTILS,
                  "setChestNotificationTime",
                  {ACTIVITY, std::int32_t{1}, std::int32_t{2}},
                  "setChestNotificationTime(android.app.Activity, int, int)"},
             Case{UTILS, "getLangs", {ACTIVITY}, "NoSuchMethodError"},
             Case{DesktopJavaBridge::TOAST_CLASS,
                  "makeText",
                  {ACTIVITY, std::string("x"), std::string("FOREVER")},
                  "IllegalArgumentException"},
         })
    {
        SCOPED_TRACE(c.method);
        try
        {
            // Must throw. If it returns, the next line records the failure, and the loop still
            // goes on to the next row.
            host->CallStatic(c.className, c.method, c.args);
            ADD_FAILURE() << "answered";
        }
        catch (const JavaCallError& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(host->CallStatic(DesktopJavaBridge::ACTIVITY_CLASS, "getInternalStorage", {}), JavaCallError)
        << "an activity method is not static";
    EXPECT_THROW(host->GetStaticField(DesktopJavaBridge::BUILD_CONFIG_CLASS, "DEBUG"), JavaCallError);
    // The call itself succeeds, as the contract table shows with its float result; it is AsString
    // that throws, because a float is not turned into text on the way.
    EXPECT_THROW(AsString(host->Call(ACTIVITY, "getScreenDensity", {})), JavaCallError)
        << "typed reads check the type";
    EXPECT_THROW(host->Call(ACTIVITY, "isHost", {}), JavaCallError)
        << "the desktop stands in for the host's services but is no host: its probe fails";
}

TEST_F(JavaBridgeTest, BaseInfosDescribeThisMachineInTheSdksKeyOrder)
{
    // ordered_json keeps the keys as they stand in the text. The plain json type would sort them
    // by name and the comparison of the key order below would say nothing about the bridge.
    const auto info =
        nlohmann::ordered_json::parse(Text(host->CallStatic(PHONE_INFO, "getBaseInfos", {ACTIVITY})));
    std::vector<std::string> keys;
    for (const auto& [key, value] : info.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"country", "language", "osVersion", "rom", "userId",
                                              "phoneModel", "phoneOrTablet", "adId", "packageName",
                                              "versionName", "versionCode"}));
    const DeviceInfo& d = host->Device();
    EXPECT_EQ(info["userId"], d.uniqueId);
    EXPECT_EQ(info["phoneModel"], d.model);
    EXPECT_EQ(info["language"], d.language);
    EXPECT_EQ(info["adId"], "unavailable");
    EXPECT_EQ(info["packageName"], host->App().packageName);
    // The version code has to be a JSON number and not a string of digits, which a comparison by
    // text would not reveal.
    EXPECT_TRUE(info["versionCode"].is_number());
    // dump() writes compact JSON in the parsed order, so the bridge's text must be compact as
    // well: an extra space after a colon would parse to the same object and still fail here.
    EXPECT_EQ(Text(host->CallStatic("other.root.phoneinfo.PhoneInfo", "getBaseInfos", {ACTIVITY})),
              info.dump())
        << "the same class under any library root";
}

TEST_F(JavaBridgeTest, TheAdvertisingIdArrivesLaterAsAMessage)
{
    // The message finds its receiver by the scene object's name, so this object must carry the
    // same name as the one passed in the call below.
    auto& sdk = SceneObject::Create("GameSdkManager").AddComponent<MessageLog>();
    // The second and third arguments name the object and the method that get the answer; the call
    // itself returns no value.
    const JavaValue result =
        host->CallStatic(PHONE_INFO, HostApplication::ADVERTISING_ID_METHOD,
                         {ACTIVITY, std::string("GameSdkManager"), std::string("OnGoogleAdId")});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result));
    EXPECT_TRUE(sdk.received.empty()) << "not inside the call";
    // One frame is enough: the poll in it delivers what the call has queued.
    engine.StepFrames(1);
    ASSERT_EQ(sdk.received.size(), 1u);
    // The log keeps pairs of method name and argument, in that order.
    EXPECT_EQ(sdk.received[0], (std::pair<std::string, std::string>{"OnGoogleAdId", "unavailable"}));
}

TEST_F(JavaBridgeTest, SupportMailCarriesTheTextsAndTheDevice)
{
    // The arguments are the address, the subject, the block of key=value lines and two more texts,
    // which all end up in one mailto link.
    host->CallStatic(DesktopJavaBridge::UTIL_CLASS, "sendEmailWithCustomCommonInfo",
                     {std::string("help@example.org"), std::string("Feedback"),
                      std::string("score=12\nlevel=3\n"), std::string("Tell us more"),
                      std::string("About you")});
    ASSERT_EQ(opened.size(), 1u);
    const std::string& url = opened[0];
    // rfind with position 0 can match only at the very start, so this tests for a prefix, which
    // fixes the address and the subject as well as their order.
    EXPECT_EQ(url.rfind("mailto:help@example.org?subject=Feedback&body=", 0), 0u) << url;
    // The body is percent-encoded: a space becomes %20, = becomes %3D and a line break %0A, so
    // "score=12\nlevel=3\n" turns into "score%3D12%0Alevel%3D3%0A". The last part is an encoded
    // "Id: ", the label of a device line.
    for (const char* part : {"Tell%20us%20more", "About%20you", "score%3D12%0Alevel%3D3%0A", "Id%3A%20"})
        EXPECT_NE(url.find(part), std::string::npos) << part;
    // Searched in its raw form, which works only as long as the id has no characters that the
    // encoding would change.
    EXPECT_NE(url.find(host->Device().uniqueId), std::string::npos);
}

TEST_F(JavaBridgeTest, ClipboardToastAndVibratorHaveTheirEffects)
{
    LogCapture log;
    // The third argument is the toast's text. This call shows its toast at once, unlike makeText
    // below, which only makes an object.
    host->CallStatic(UTILS, "CopyToClipboard", {ACTIVITY, std::string("CODE-1"), std::string("Copied")});
    EXPECT_EQ(host->ClipboardText(), "CODE-1");
    ASSERT_EQ(host->Toasts().size(), 1u);
    EXPECT_EQ(host->Toasts()[0].text, "Copied");

    const JavaObject toast =
        AsObject(host->CallStatic(DesktopJavaBridge::TOAST_CLASS, "makeText",
                                  {ACTIVITY, std::string("Hello"), std::string("LENGTH_SHORT")}));
    EXPECT_EQ(host->Toasts().size(), 1u) << "made, not yet shown";
    // Showing appends to the list, so the new toast is at index 1. No frame is stepped in this
    // test, so the first toast cannot run out in between and shift the index.
    host->Call(toast, "show", {});
    ASSERT_EQ(host->Toasts().size(), 2u);
    EXPECT_EQ(host->Toasts()[1].text, "Hello");

    const JavaObject vibrator = AsObject(host->Call(ACTIVITY, "getSystemService", {std::string("vibrator")}));
    // The duration is passed as a 64-bit value, a Java long, and the log line is the only trace of
    // the effect on a desktop.
    host->Call(vibrator, "vibrate", {std::int64_t{40}});
    EXPECT_TRUE(log.Contains("vibration of 40 ms"));
    // An unknown service is answered with an empty value and not with an exception, so callers
    // have to check before they use it as an object.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        host->Call(ACTIVITY, "getSystemService", {std::string("nfc")})));
}

TEST_F(JavaBridgeTest, TheChosenLanguageIsTheHostsLanguage)
{
    // The two static calls share the language through the host, so the choice must outlast the
    // first call.
    host->CallStatic(UTILS, "setLocalizationLanguage", {ACTIVITY, std::string("th")});
    EXPECT_EQ(Text(host->CallStatic(UTILS, "getLang", {ACTIVITY})), "th");
}

TEST_F(JavaBridgeTest, PicturesAreCopiedIntoTheGalleryByTheirNameOnly)
{
    fs::create_directories(dir / "shots" / "sub");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the bridge reads it.
    std::ofstream(dir / "shots" / "sub" / "board.png", std::ios::binary) << "PNGDATA";
    auto& receiver = SceneObject::Create("Share").AddComponent<MessageLog>();

    // Saves one picture and returns the immediate answer. The last two strings name the object and
    // method that are told the outcome later, so a call has two results to check.
    const auto save = [&](const fs::path& path)
    {
        return AsBool(
            host->CallStatic(UTILS, "saveImageToGallery",
                             {ACTIVITY, path.string(), std::int32_t{4}, std::int32_t{4}, false,
                              std::string("save"), std::string("Share"), std::string("OnPictureSaved")}));
    };
    // The detour through ".." must leave no mark on the target: only the file name board.png is
    // kept, and the copy lies directly in the gallery folder, without "shots" or "sub".
    EXPECT_TRUE(save(dir / "shots" / "sub" / ".." / "sub" / "board.png"));
    const fs::path saved = dir / "Pictures" / "board.png";
    ASSERT_TRUE(fs::exists(saved));
    std::ifstream in(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PNGDATA");

    LogCapture log;
    EXPECT_FALSE(save(dir / "shots" / "missing.png"));
    EXPECT_FALSE(save(dir / "shots")) << "a folder is no picture";
    // No frame has run since the first save, so this single one delivers the three outcomes
    // together.
    engine.StepFrames(1);
    ASSERT_EQ(receiver.received.size(), 3u);
    // Messages arrive in the order of the calls: index 0 is the saved picture with its full target
    // path, 1 and 2 are the two refusals.
    EXPECT_EQ(receiver.received[0].second, saved.string());
    EXPECT_EQ(receiver.received[1].second, "");
    EXPECT_EQ(receiver.received[2].second, "");
}

} // namespace
