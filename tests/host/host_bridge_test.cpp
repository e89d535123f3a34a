/** @file
 * The host bridge: which Java method each operation calls, with which arguments, and what it
 * makes of the answer, against a recording host; and the same operations against the desktop
 * host, whose bridge refuses any call outside the contract (a misspelt method or a wrong
 * argument type throws there).
 */
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/platform.h"
#include "host/app_utils.h"
#include "host/nimbo_util.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using engine::JavaArgs;
using engine::JavaObject;
using engine::JavaValue;

namespace
{
// Args is a copy, so a test can compare a call long after the operation that made it has returned.
// Method calls land here, while field reads leave no entry.
struct RecordedCall
{
    bool isStatic;
    std::string target; ///< class name, or the object's class
    std::string method;
    JavaArgs args;
};

/// Records every call and answers from a table; a call it has no answer for throws, as a
/// host without that class would.
class RecordingHost final : public engine::HostApplication
{
public:
    // Returns the public member by reference, so a test that changes device.dpi between two
    // operations sees the new value used by the next one.
    const engine::DeviceInfo& Device() const override { return device; }
    const engine::AppInfo& App() const override { return app; }
    std::string InternalStorage() const override { return "/data"; }
    bool IsNetworkReachable() const override { return reachable; }
    // This and the other plain services up to SendMessageToObject do nothing and record nothing.
    // An operation routed through one of them would therefore leave calls unchanged, and the
    // checks on Last() would see an older call.
    bool OpenUrl(std::string_view) override { return false; }
    bool SendMail(std::string_view, std::string_view, std::string_view) override { return false; }
    bool SetClipboardText(std::string) override { return false; }
    std::string ClipboardText() const override { return {}; }
    void ShowToast(std::string, double) override {}
    void Vibrate(std::int64_t) override {}
    void OpenStorePage() override {}
    void SendMessageToObject(std::string, std::string, std::string) override {}

    JavaValue CallStatic(std::string_view cls, std::string_view method, const JavaArgs& args) override
    {
        // The call is recorded before it is answered, so a call that throws still leaves an entry.
        // The host detection test counts on this when it finds one call after a failed probe.
        calls.push_back({true, std::string(cls), std::string(method), args});
        // The separator is part of the key: "." for a static method, "#" for a method on an object
        // and ":" for a static field. A static and an instance method of the same name thus need
        // separate answers.
        return Answer(std::string(cls) + "." + std::string(method));
    }
    JavaValue Call(const JavaObject& target, std::string_view method, const JavaArgs& args) override
    {
        calls.push_back({false, target.className, std::string(method), args});
        return Answer(target.className + "#" + std::string(method));
    }
    // Not recorded, so Last() still gives the method call made before the field was read.
    JavaValue GetStaticField(std::string_view cls, std::string_view field) override
    {
        return Answer(std::string(cls) + ":" + std::string(field));
    }

    // The key holds no arguments, so overloads share one answer: sendMessage with three arguments
    // and with four both find the "#sendMessage" entry. Arguments are checked afterwards through
    // the recorded calls.
    JavaValue Answer(const std::string& key)
    {
        const auto it = answers.find(key);
        if (it == answers.end())
            throw engine::JavaCallError("java.lang.NoSuchMethodError: " + key);
        // An empty JavaValue is a valid answer and stands for a method that returns nothing. It
        // differs from an absent key, which throws above.
        return it->second;
    }

    engine::DeviceInfo device;
    engine::AppInfo app;
    bool reachable = true;
    // Filled by each test for itself. The fixture makes a new host for every test, so the table
    // starts empty and every method call or field read throws until an answer is added.
    std::map<std::string, JavaValue> answers;
    std::vector<RecordedCall> calls;
};

// Gives each test a fresh recording host and clears the two values AppUtils keeps in statics,
// which would otherwise carry a probe result or a density from one test into the next.
class HostBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto recording = std::make_unique<RecordingHost>();
        // The raw pointer must be taken before the move, because the unique_ptr is null
        // afterwards. The platform owns the host from then on, and the tests use this pointer to
        // set answers and read calls.
        host = recording.get();
        engine::Platform::SetHost(std::move(recording));
        // Zero means not yet probed, 1 means a host was found and -1 means none was. Starting from
        // 0 makes the first HasHost() ask the recording host.
        AppUtils::sHasHost = 0;
        AppUtils::sScreenDensity = 0.0f;
    }
    void TearDown() override
    {
        // The platform gives up the host here, so the host pointer must not be used after this
        // point.
        engine::Platform::Reset();
        AppUtils::sHasHost = 0;
        AppUtils::sScreenDensity = 0.0f;
    }

    // Needs at least one recorded call, since back() on an empty vector is undefined. It gives the
    // final call of an operation that makes several.
    const RecordedCall& Last() const { return host->calls.back(); }

    RecordingHost* host = nullptr;
};

// The class name under which calls on the activity object are recorded and answered, so keys for
// activity methods are built as A + "#method".
const std::string A = "android.app.Activity";
const JavaValue ACTIVITY = JavaObject::Activity();

TEST_F(HostBridge, HostDetectionProbesOnceAndKeepsTheAnswer)
{
    // The answer table is still empty, so the isHost call throws inside the probe. HasHost() turns
    // that exception into false and stores -1 instead of passing it on.
    EXPECT_FALSE(AppUtils::HasHost()) << "the probe throws: no host";
    EXPECT_EQ(AppUtils::sHasHost, -1);
    // From here a second probe would succeed, so the false on the next line can only come from the
    // stored -1.
    host->answers[A + "#isHost"] = true;
    EXPECT_FALSE(AppUtils::HasHost()) << "not asked again";
    EXPECT_EQ(host->calls.size(), 1u);

    // Going back to 0 allows one more probe, which now finds the answer added above and stores 1.
    AppUtils::sHasHost = 0;
    EXPECT_TRUE(AppUtils::HasHost());
    EXPECT_EQ(AppUtils::sHasHost, 1);
    EXPECT_EQ(Last().method, "isHost");
    EXPECT_FALSE(Last().isStatic);
}

// Runs a table of operations and compares the last recorded call with the expected one, then
// checks the values that the getters make of their answers.
TEST_F(HostBridge, EachOperationCallsItsJavaMethod)
{
    // These three objects are what getInstance, makeText and getSystemService hand back. Their
    // class name decides the target and the answer key of the second call, such as
    // "android.os.Vibrator#vibrate" after getSystemService.
    const JavaObject uploader{AppUtils::StatsUploaderClass, 7};
    const JavaObject toast{AppUtils::ToastClass, 8};
    const JavaObject vibrator{"android.os.Vibrator", 9};
    const std::string U = AppUtils::HostUtilsClass, T = AppUtils::CampaignTrackerClass;
    // Assigning replaces the whole table. Methods that return nothing still need an entry with an
    // empty value, because a key that is not found throws.
    host->answers = {
        {A + "#readyToHideSplashScreen", {}},
        {A + "#hideSplashScreen", {}},
        {A + "#sendMessage", {}},
        {A + "#PostHostMessage", {}},
        {A + "#PostMessage", {}},
        {A + "#getInternalStorage", std::string("/store")},
        {A + "#getSystemService", vibrator},
        {"android.os.Vibrator#vibrate", {}},
        {std::string(AppUtils::StatsUploaderClass) + ".getInstance", uploader},
        {std::string(AppUtils::StatsUploaderClass) + "#upload101Statistics", {}},
        {std::string(AppUtils::StatsUploaderClass) + "#upload103Statistics", {}},
        {T + ".trackEvent", {}},
        {T + ".trackPurchaseEvent", {}},
        {T + ".trackEventTotalCount", {}},
        {U + ".getPhead", std::string("phead")},
        {U + ".getBuychannel", std::string("store")},
        {U + ".getUseFrom", std::int32_t{3}},
        {U + ".getAndroidId", std::string("id")},
        {U + ".getDeviceInfo", std::string("info")},
        {U + ".getLang", std::string("th")},
        {U + ".getCountry", std::string("TH")},
        {U + ".getDefaultCountry", std::string("US")},
        {U + ".setLocalizationLanguage", {}},
        {U + ".isMarketExist", true},
        {U + ".setChestNotificationTime", {}},
        {U + ".saveImageToGallery", true},
        {U + ".shareImage", {}},
        {U + ".CopyToClipboard", {}},
        {std::string(AppUtils::ToastClass) + ".makeText", toast},
        {std::string(AppUtils::ToastClass) + "#show", {}},
        {std::string(AppUtils::StoreHelperClass) + ".goToGooglePlayStore", {}},
        {std::string(AppUtils::AbtestBridgeClass) + ".isInterstitialWild", true},
        {std::string(AppUtils::AbtestBridgeClass) + ".GetSubscriptionPatternAbtest", std::int32_t{2}},
        {std::string(AppUtils::AbtestBridgeClass) + ".GetSubscriptionFakeCountAbtest",
         std::vector<std::int64_t>{4, 5}},
        {std::string(AppUtils::AbtestBridgeClass) + ".GetInfoFlowAbtestResult", false},
        {std::string(AppUtils::BuildConfigClass) + ":VERSION_CODE", std::int32_t{42}},
        {std::string(AppUtils::BuildConfigClass) + ":VERSION_NAME", std::string("4.2")},
    };

    // One operation and the call it must end with. For operations that fetch an object first,
    // target is the class of that object and not the class that supplied it.
    struct Case
    {
        std::function<void()> run;
        bool isStatic;
        std::string target;
        std::string method;
        JavaArgs args;
    };
    // Integer widths and strings are written out so that the argument types are compared along
    // with the values: the delay 500 is expected as a 64-bit integer, while the message numbers
    // stay plain ints. ACTIVITY leads the list where the Java method takes the activity as its
    // first argument.
    const std::vector<Case> cases = {
        {[] { AppUtils::ReadyToHideSplashScreen(1.5f); }, false, A, "readyToHideSplashScreen", {1.5f}},
        {[] { AppUtils::HideSplashScreen(); }, false, A, "hideSplashScreen", {}},
        {[] { AppUtils::SendHostMessage(1, 2, 3); }, false, A, "sendMessage", {1, 2, 3}},
        {[] { AppUtils::SendHostMessage(1, 2, 3, "x"); },
         false,
         A,
         "sendMessage",
         {1, 2, 3, std::string("x")}},
        {[] { AppUtils::PostHostMessage(1, 2, 3, std::int64_t{500}); },
         false,
         A,
         "PostHostMessage",
         {1, 2, 3, std::int64_t{500}}},
        {[] { AppUtils::PostHostMessage(1, 2, 3, "x", 500); },
         false,
         A,
         "PostMessage",
         {1, 2, 3, std::string("x"), std::int64_t{500}}},
        {[] { AppUtils::Upload101("op", "obj", "ent", "tab", true); },
         false,
         AppUtils::StatsUploaderClass,
         "upload101Statistics",
         {std::string("op"), std::string("obj"), std::string("ent"), std::string("tab"), true}},
        {[] { AppUtils::Upload103WithTab("op", "obj", 4); },
         false,
         AppUtils::StatsUploaderClass,
         "upload103Statistics",
         {std::string("op"), std::string("obj"), 4}},
        {[] { AppUtils::Upload103("op", "obj", "ent", 4); },
         false,
         AppUtils::StatsUploaderClass,
         "upload103Statistics",
         {std::string("op"), std::string("obj"), 4, std::string("ent")}},
        {[] { AppUtils::UACTrackEvent("e"); }, true, T, "trackEvent", {ACTIVITY, std::string("e")}},
        {[] { AppUtils::UACTrackEvent("e", 2); }, true, T, "trackEvent", {ACTIVITY, std::string("e"), 2}},
        {[] { AppUtils::UACTrackPurchaseEvent("e", 2, "9.99"); },
         true,
         T,
         "trackPurchaseEvent",
         {ACTIVITY, std::string("e"), 2, std::string("9.99")}},
        {[] { AppUtils::UACTrackEventTotalCount("e", 5); },
         true,
         T,
         "trackEventTotalCount",
         {ACTIVITY, std::string("e"), 5}},
        {[] { AppUtils::SetLocalizationLanguage("th"); },
         true,
         U,
         "setLocalizationLanguage",
         {ACTIVITY, std::string("th")}},
        {[] { AppUtils::SetChestNotificationTime(1, 99); },
         true,
         U,
         "setChestNotificationTime",
         {ACTIVITY, 1, std::int64_t{99}}},
        {[] { EXPECT_TRUE(AppUtils::SaveImageToGallery("p.png", 10, 20, true, "save", "Obj", "Done")); },
         true,
         U,
         "saveImageToGallery",
         {ACTIVITY, std::string("p.png"), 10, 20, true, std::string("save"), std::string("Obj"),
          std::string("Done")}},
        {[] { AppUtils::ShareImage("p.png", 10, 20, false, "Share"); },
         true,
         U,
         "shareImage",
         {ACTIVITY, std::string("p.png"), 10, 20, false, std::string("Share")}},
        {[] { AppUtils::CopyToClipboard("t", "copied"); },
         true,
         U,
         "CopyToClipboard",
         {ACTIVITY, std::string("t"), std::string("copied")}},
        {[] { AppUtils::Vibrate(30); }, false, "android.os.Vibrator", "vibrate", {std::int64_t{30}}},
        {[] { AppUtils::ShowToast("hi"); }, false, AppUtils::ToastClass, "show", {}},
        {[] { AppUtils::GotoPlayStore(); },
         true,
         AppUtils::StoreHelperClass,
         "goToGooglePlayStore",
         {ACTIVITY}},
        {[] {
             // The lines are joined with a newline after every one, the last included: {"l1",
             // "l2"} becomes "l1\nl2\n". An empty list becomes an empty string, as the next case
             // shows.
             NimboUtil::sendEmailWithCustomCommonInfo("a@b.c", "S", {"l1", "l2"}, "sug", "inf");
         },
         true,
         NimboUtil::AndroidClassName,
         "sendEmailWithCustomCommonInfo",
         {std::string("a@b.c"), std::string("S"), std::string("l1\nl2\n"), std::string("sug"),
          std::string("inf")}},
        {[] { NimboUtil::sendEmailWithCustomCommonInfo("a@b.c", "S", {}, "", ""); },
         true,
         NimboUtil::AndroidClassName,
         "sendEmailWithCustomCommonInfo",
         {std::string("a@b.c"), std::string("S"), std::string(""), std::string(""), std::string("")}},
    };
    // Added after the table was assigned, since that assignment would have discarded it, and
    // before the loop, whose two mail cases need it.
    host->answers[NimboUtil::AndroidClassName + std::string(".sendEmailWithCustomCommonInfo")] = {};
    for (const Case& c : cases)
    {
        // Names the method in a failure message. Overloads share a name, so the printed arguments
        // tell them apart.
        SCOPED_TRACE(c.method);
        // One run may record more than one call: ShowToast makes the toast with makeText and then
        // calls show on it. The checks below look at the last call, so makeText is verified
        // separately after the loop.
        c.run();
        EXPECT_EQ(Last().isStatic, c.isStatic);
        EXPECT_EQ(Last().target, c.target);
        EXPECT_EQ(Last().method, c.method);
        EXPECT_EQ(Last().args, c.args);
    }
    // The toast is made with the activity, the text and the short length.
    const auto makeText = std::find_if(host->calls.begin(), host->calls.end(),
                                       [](const RecordedCall& c) { return c.method == "makeText"; });
    // Stops the test here if no makeText call was recorded, because the lines below dereference
    // the iterator.
    ASSERT_NE(makeText, host->calls.end());
    EXPECT_TRUE(makeText->isStatic);
    // The duration travels as the name of the Java constant, a string, and not as its integer
    // value.
    EXPECT_EQ(makeText->args, (JavaArgs{ACTIVITY, std::string("hi"), std::string("LENGTH_SHORT")}));

    // From here the operations return something, and the expected values are the ones put in the
    // answer table above.
    EXPECT_EQ(AppUtils::GetRequestPhead(), "phead");
    EXPECT_EQ(AppUtils::GetBuyChannel(), "store");
    // Must directly follow GetBuyChannel(), because it inspects that call: no activity is passed,
    // unlike in the static calls of the table that start with ACTIVITY.
    EXPECT_TRUE(Last().args.empty());
    EXPECT_EQ(AppUtils::GetUserFrom(), 3);
    EXPECT_EQ(AppUtils::GetDeviceID(), "id");
    EXPECT_EQ(AppUtils::GetDeviceInfo4RedeemCode(), "info");
    EXPECT_EQ(AppUtils::GetLang(), "th");
    EXPECT_EQ(AppUtils::GetCountry(), "TH");
    EXPECT_EQ(AppUtils::GetDefaultCountry(), "US");
    EXPECT_EQ(AppUtils::GetInternalStorage(), "/store");
    EXPECT_TRUE(AppUtils::IsMarketExist());
    EXPECT_TRUE(AppUtils::IsInterstitialWild());
    EXPECT_EQ(AppUtils::GetSubscriptionPatternAbtest(), 2);
    EXPECT_EQ(AppUtils::GetSubscriptionFakeCountAbtest(), (std::vector<std::int64_t>{4, 5}));
    EXPECT_FALSE(AppUtils::GetInfoFlowAbtestResult());
    // The answer table has no entry for this operation, so the 0 does not come from the host.
    EXPECT_EQ(AppUtils::GetSubscriptionAbtest(), 0);
    // The two version values are static fields, answered through the ":" keys, and add nothing to
    // calls.
    EXPECT_EQ(AppUtils::VERSION_CODE(), 42);
    EXPECT_EQ(AppUtils::VERSION_NAME(), "4.2");
    EXPECT_EQ(AppUtils::GetDeviceType(), DeviceType::ANDROID);
    // Pins the numeric value of the enumerator, so reordering or inserting device types before it
    // fails here.
    EXPECT_EQ(static_cast<int>(DeviceType::IOS), 5);
}

// The answer table is left empty, so an operation that did reach a Java method would throw as well
// as leave an entry in calls.
TEST_F(HostBridge, OperationsWithoutEffectCallNothing)
{
    AppUtils::ShowLog("x");
    AppUtils::PlayVideo("intro.mp4");
    AppUtils::Upload101WithEntrance("op", "obj", "e");
    AppUtils::Upload101WithTab("op", "obj", 1);
    // This four-argument overload stays silent, while the five-argument Upload101 with entrance
    // and tab does reach upload101Statistics.
    AppUtils::Upload101("op", "obj", 1, true);
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(HostBridge, AMissingTargetRaisesToTheCaller)
{
    // Unlike HasHost(), these operations do not catch the exception, so callers have to expect it.
    // That holds for one without a result and for one that returns a value.
    EXPECT_THROW(AppUtils::HideSplashScreen(), engine::JavaCallError);
    EXPECT_THROW(AppUtils::GetLang(), engine::JavaCallError);
    // The method now exists but answers an integer where a string is expected. The mismatch raises
    // the same exception type as a missing method, so a caller can handle both with one catch.
    host->answers[std::string(AppUtils::HostUtilsClass) + ".getLang"] = std::int32_t{1};
    EXPECT_THROW(AppUtils::GetLang(), engine::JavaCallError) << "an answer of another type";
}

TEST_F(HostBridge, ScreenDensityFromTheHostOrTheScreen)
{
    // No isHost answer is set, so the probe fails and the density is worked out from the screen:
    // 480 / 240 = 2.0.
    host->device.dpi = 480.0f;
    EXPECT_FLOAT_EQ(AppUtils::GetScreenDensity(), 2.0f) << "no host: dots per inch / 240";
    // A screen that reports no dots per inch gives the default density instead of 0.
    host->device.dpi = 0.0f;
    EXPECT_FLOAT_EQ(AppUtils::GetScreenDensity(), AppUtils::DEFAULT_SCREEN_DENSITY);

    // Set directly, which skips the probe, so no isHost answer is needed for the host path.
    AppUtils::sHasHost = 1;
    // Zero doubles as the mark for a density not yet read, so a host that answers 0 is asked again
    // on the next call.
    host->answers[A + "#getScreenDensity"] = 0.0f;
    EXPECT_FLOAT_EQ(AppUtils::GetScreenDensity(), 0.0f);
    host->answers[A + "#getScreenDensity"] = 3.0f;
    EXPECT_FLOAT_EQ(AppUtils::GetScreenDensity(), 3.0f) << "read again while 0";
    // The stored density is now 3.0 and no longer 0, so this new answer is not fetched.
    host->answers[A + "#getScreenDensity"] = 4.0f;
    EXPECT_FLOAT_EQ(AppUtils::GetScreenDensity(), 3.0f) << "kept once read";

    host->device.screenWidth = 1080;
    host->device.screenHeight = 1920;
    EXPECT_EQ(NimboUtil::GetScreenSize(), (std::pair<int, int>{1080, 1920}));
    // The size is divided by the density kept by the steps above: 1080 / 3 = 360 and 1920 / 3 =
    // 640. Moving these lines before the density checks would change the result. GetScreenSize()
    // gives the undivided pixels.
    EXPECT_EQ(NimboUtil::GetScreenSizeForAdmob(), (std::pair<int, int>{360, 640}));
    host->reachable = false;
    EXPECT_FALSE(AppUtils::IsNetworkConnected());
}

// A plain test without the fixture, so it installs the host, clears the AppUtils statics and
// resets the platform itself.
TEST(HostBridgeDesktop, TheDesktopHostAnswersTheWholeContract)
{
    testing_support::TempDir dir;
    engine::HostSettings settings;
    settings.dataDir = dir.Path();
    settings.openLinks = false;
    settings.galleryDir = dir / "gallery";
    auto desktop = std::make_unique<engine::DesktopHostApplication>(settings);
    // Moving the unique_ptr does not move the object, so this reference stays good while the
    // platform holds the host. It must be taken before the move and not used after the Reset at
    // the end.
    engine::DesktopHostApplication& host = *desktop;
    engine::Platform::SetHost(std::move(desktop));
    AppUtils::sHasHost = 0;
    AppUtils::sScreenDensity = 0.0f;

    // The stand-in answers the host's services, but it is no host application: the probe
    // fails, and what depends on a host takes its no-host path.
    EXPECT_FALSE(AppUtils::HasHost());
    EXPECT_EQ(AppUtils::sHasHost, -1);
    // Taken from the host because the value depends on the machine running the test. The
    // expectation repeats the no-host rule: dots per inch / 240, or the default when none are
    // reported.
    const float dpi = host.Device().dpi;
    EXPECT_FLOAT_EQ(AppUtils::GetScreenDensity(),
                    dpi > 0.0f ? dpi / 240.0f : AppUtils::DEFAULT_SCREEN_DENSITY);
    // The desktop host throws on an unknown method or argument type, so getting through the block
    // shows that these names and types agree with its contract. Results are dropped here, and the
    // first throw would skip the remaining calls.
    EXPECT_NO_THROW({
        AppUtils::ReadyToHideSplashScreen(0.5f);
        AppUtils::HideSplashScreen();
        AppUtils::SendHostMessage(1, 2, 3);
        AppUtils::SendHostMessage(1, 2, 3, "x");
        AppUtils::PostHostMessage(1, 2, 3, 10);
        AppUtils::PostHostMessage(1, 2, 3, "x", 10);
        AppUtils::Upload101("op", "obj", "e", "t", false);
        AppUtils::Upload103WithTab("op", "obj", 1);
        AppUtils::Upload103("op", "obj", "e", 1);
        AppUtils::UACTrackEvent("e");
        AppUtils::UACTrackEvent("e", 1);
        AppUtils::UACTrackPurchaseEvent("e", 1, "v");
        AppUtils::UACTrackEventTotalCount("e", 1);
        AppUtils::GetRequestPhead();
        AppUtils::GetBuyChannel();
        AppUtils::GetUserFrom();
        AppUtils::GetDeviceInfo4RedeemCode();
        AppUtils::GetDefaultCountry();
        AppUtils::IsMarketExist();
        AppUtils::SetChestNotificationTime(1, 2);
        AppUtils::ShareImage("p.png", 1, 1, false, "t");
        AppUtils::Vibrate(10);
        AppUtils::GotoPlayStore();
        AppUtils::IsInterstitialWild();
        AppUtils::GetSubscriptionPatternAbtest();
        AppUtils::GetSubscriptionFakeCountAbtest();
        AppUtils::GetInfoFlowAbtestResult();
        NimboUtil::sendEmailWithCustomCommonInfo("dev@example.com", "Hello", {"a", "b"}, "s", "i");
        NimboUtil::sendEmailWithCommonInfo("dev@example.com", "Hello", {});
    });
    // Compared with the host's own values, since the identifier and the version are not fixed by
    // this test.
    EXPECT_EQ(AppUtils::GetDeviceID(), host.Device().uniqueId);
    // The storage path is the data directory given in the settings above.
    EXPECT_EQ(AppUtils::GetInternalStorage(), dir.Path().string());
    EXPECT_EQ(AppUtils::VERSION_NAME(), host.App().versionName);
    EXPECT_EQ(AppUtils::VERSION_CODE(), host.App().versionCode);
    // The language must be set first, because GetLang() is expected to read back what was stored.
    AppUtils::SetLocalizationLanguage("th");
    EXPECT_EQ(AppUtils::GetLang(), "th");
    AppUtils::ShowToast("saved");
    // Ends the test if no toast was kept, because back() on an empty list is undefined.
    ASSERT_FALSE(host.Toasts().empty());
    EXPECT_EQ(host.Toasts().back().text, "saved");
    AppUtils::CopyToClipboard("code-123", "");
    EXPECT_EQ(host.ClipboardText(), "code-123");
    // No such file was created in the temporary directory, so saving reports false and does not
    // throw.
    EXPECT_FALSE(AppUtils::SaveImageToGallery((dir / "none.png").string(), 1, 1, false, "op", "", ""));
    // The host goes away here, and the cleared probe result lets a later test in the same process
    // ask its own host.
    engine::Platform::Reset();
    AppUtils::sHasHost = 0;
}
} // namespace
