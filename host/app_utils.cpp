/*
 * Passes the game's requests to the Java host and turns its answers into C++ values. Small helpers
 * pick the target: `OnActivity` calls the activity itself, while `OnUtils`, `Tracker` and
 * `AbBridge` make static calls with the activity as first argument. Two answers are kept in static
 * fields, the host probe and the screen density. `GetScreenDensity` is the one operation here that
 * asks `HasHost` before it decides where to look.
 */
#include "host/app_utils.h"

#include "engine/core/debug_log.h"
#include "engine/platform/host_application.h"
#include "engine/platform/java_types.h"
#include "engine/platform/platform.h"

namespace
{
using engine::JavaArgs;
using engine::JavaObject;
using engine::JavaValue;

engine::HostApplication& Host()
{
    return engine::Platform::Host();
}
JavaObject Activity()
{
    return JavaObject::Activity();
}

// The activity is the receiver here, not an argument, so `args` goes through unchanged, unlike in
// `OnUtils` and `Tracker`.
JavaValue OnActivity(std::string_view method, const JavaArgs& args = {})
{
    return Host().Call(Activity(), method, args);
}

/// A static call on the host utility class with the activity as first argument.
JavaValue OnUtils(std::string_view method, JavaArgs args = {})
{
    // `args` is a by-value copy, so inserting does not touch the caller's list: `{language}`
    // becomes `{activity, language}`. Callers must therefore not pass the activity themselves.
    args.insert(args.begin(), Activity());
    return Host().CallStatic(AppUtils::HostUtilsClass, method, args);
}

// Asks the Java class for its instance at each use and keeps no reference on this side, so each
// upload makes two bridge calls: `getInstance`, then the upload method on the object returned.
JavaObject Uploader()
{
    return engine::AsObject(Host().CallStatic(AppUtils::StatsUploaderClass, "getInstance", {Activity()}));
}

JavaValue Tracker(std::string_view method, JavaArgs args)
{
    args.insert(args.begin(), Activity());
    return Host().CallStatic(AppUtils::CampaignTrackerClass, method, args);
}

JavaValue AbBridge(std::string_view method)
{
    return Host().CallStatic(AppUtils::AbtestBridgeClass, method, {Activity()});
}
} // namespace

bool AppUtils::HasHost()
{
    // 0 means the probe has not run. Both outcomes overwrite it, so a missing host costs one
    // failed call and not one per query.
    if (sHasHost == 0)
    {
        try
        {
            // The answer of `isHost` is ignored: a call that returns at all counts as a host, even
            // if it returned false. Only a `JavaCallError` sets -1; another exception would leave
            // the state at 0 and reach the caller.
            OnActivity("isHost");
            sHasHost = 1;
        }
        catch (const engine::JavaCallError&)
        {
            sHasHost = -1;
        }
    }
    return sHasHost == 1;
}

void AppUtils::ReadyToHideSplashScreen(float restSeconds)
{
    engine::DebugLog::Log("ReadyToHideSplashScreen Android");
    OnActivity("readyToHideSplashScreen", {restSeconds});
}

void AppUtils::HideSplashScreen()
{
    engine::DebugLog::Log("HideSplashScreen Android");
    OnActivity("hideSplashScreen");
}

void AppUtils::SendHostMessage(int what, int arg1, int arg2)
{
    OnActivity("sendMessage", {what, arg1, arg2});
}

void AppUtils::SendHostMessage(int what, int arg1, int arg2, const std::string& extra)
{
    OnActivity("sendMessage", {what, arg1, arg2, extra});
}

void AppUtils::PostHostMessage(int what, int arg1, int arg2, std::int64_t delay)
{
    OnActivity("PostHostMessage", {what, arg1, arg2, delay});
}

void AppUtils::PostHostMessage(int what, int arg1, int arg2, const std::string& extra, std::int64_t delay)
{
    // The Java method named here differs from the one in the overload without `extra`, so a change
    // to one does not carry over to the other.
    OnActivity("PostMessage", {what, arg1, arg2, extra, delay});
}

void AppUtils::Upload101(const std::string& operationCode, const std::string& statisticsObject,
                         const std::string& entrance, const std::string& tabId, bool success)
{
    Host().Call(Uploader(), "upload101Statistics",
                {operationCode, statisticsObject, entrance, tabId, success});
}

void AppUtils::Upload101(const std::string&, const std::string&, int, bool)
{
}
void AppUtils::Upload101WithEntrance(const std::string&, const std::string&, const std::string&)
{
}
void AppUtils::Upload101WithTab(const std::string&, const std::string&, int)
{
}

void AppUtils::Upload103WithTab(const std::string& operationCode, const std::string& statisticsObject,
                                int tabId)
{
    Host().Call(Uploader(), "upload103Statistics", {operationCode, statisticsObject, tabId});
}

void AppUtils::Upload103(const std::string& operationCode, const std::string& statisticsObject,
                         const std::string& entrance, int tabId)
{
    // The Java argument order is not the C++ one: `tabId` comes third and `entrance` last. The
    // shorter `Upload103WithTab` calls the same Java method with just the first three.
    Host().Call(Uploader(), "upload103Statistics", {operationCode, statisticsObject, tabId, entrance});
}

void AppUtils::UACTrackEvent(const std::string& eventName)
{
    Tracker("trackEvent", {eventName});
}

void AppUtils::UACTrackEvent(const std::string& eventName, int count)
{
    // Uses the same Java method name as the overload without a count; only the argument list tells
    // the two calls apart.
    Tracker("trackEvent", {eventName, count});
}

void AppUtils::UACTrackPurchaseEvent(const std::string& eventName, int count, const std::string& value)
{
    Tracker("trackPurchaseEvent", {eventName, count, value});
}

void AppUtils::UACTrackEventTotalCount(const std::string& eventName, int count)
{
    Tracker("trackEventTotalCount", {eventName, count});
}

int AppUtils::VERSION_CODE()
{
    // Reads a static field of the build's Java class, so no activity is involved. The value is
    // fetched again at each call.
    return engine::AsInt(Host().GetStaticField(BuildConfigClass, "VERSION_CODE"));
}

std::string AppUtils::VERSION_NAME()
{
    return engine::AsString(Host().GetStaticField(BuildConfigClass, "VERSION_NAME"));
}

std::string AppUtils::GetRequestPhead()
{
    return engine::AsString(OnUtils("getPhead"));
}

std::string AppUtils::GetBuyChannel()
{
    // Calls the utility class directly because `OnUtils` would put the activity in front, and this
    // method is called with no arguments. `GetUserFrom` does the same.
    return engine::AsString(Host().CallStatic(HostUtilsClass, "getBuychannel", {}));
}

int AppUtils::GetUserFrom()
{
    return engine::AsInt(Host().CallStatic(HostUtilsClass, "getUseFrom", {}));
}

std::string AppUtils::GetDeviceID()
{
    return engine::AsString(OnUtils("getAndroidId"));
}

std::string AppUtils::GetDeviceInfo4RedeemCode()
{
    return engine::AsString(OnUtils("getDeviceInfo"));
}

std::string AppUtils::GetLang()
{
    return engine::AsString(OnUtils("getLang"));
}

std::string AppUtils::GetCountry()
{
    return engine::AsString(OnUtils("getCountry"));
}

std::string AppUtils::GetDefaultCountry()
{
    return engine::AsString(OnUtils("getDefaultCountry"));
}

void AppUtils::SetLocalizationLanguage(const std::string& language)
{
    OnUtils("setLocalizationLanguage", {language});
}

std::string AppUtils::GetInternalStorage()
{
    return engine::AsString(OnActivity("getInternalStorage"));
}

float AppUtils::GetScreenDensity()
{
    if (!HasHost())
    {
        // Android's density is 1 at 160 dots per inch; the game's layouts take 240 as 1.
        const float dpi = Host().Device().dpi;
        // A 480 dpi screen gives 480 / 240 = 2.0, and 240 dpi gives 1.0. A dpi of 0 or less gives
        // the default 2.5, so this branch returns a positive value for callers that divide by it.
        // The result is not stored in `sScreenDensity`.
        return dpi > 0.0f ? dpi / 240.0f : DEFAULT_SCREEN_DENSITY;
    }
    // 0 doubles as "not read yet": an answer of 0 is returned to the caller but asked for again
    // next time, while any other answer is kept for the rest of the run.
    if (sScreenDensity == 0.0f)
        sScreenDensity = engine::AsFloat(OnActivity("getScreenDensity"));
    return sScreenDensity;
}

bool AppUtils::IsNetworkConnected()
{
    // Asks the engine's host object directly rather than a Java method, so neither the activity
    // nor the utility class takes part.
    return Host().IsNetworkReachable();
}

bool AppUtils::IsInterstitialWild()
{
    return engine::AsBool(AbBridge("isInterstitialWild"));
}

int AppUtils::GetSubscriptionPatternAbtest()
{
    return engine::AsInt(AbBridge("GetSubscriptionPatternAbtest"));
}

std::vector<std::int64_t> AppUtils::GetSubscriptionFakeCountAbtest()
{
    return engine::AsLongArray(AbBridge("GetSubscriptionFakeCountAbtest"));
}

bool AppUtils::GetInfoFlowAbtestResult()
{
    return engine::AsBool(AbBridge("GetInfoFlowAbtestResult"));
}

void AppUtils::ShowToast(const std::string& msg)
{
    // `makeText` only builds the toast; nothing appears until `show` is called on the object it
    // returns.
    const JavaObject toast = engine::AsObject(
        Host().CallStatic(ToastClass, "makeText", {Activity(), msg, std::string("LENGTH_SHORT")}));
    Host().Call(toast, "show", {});
}

bool AppUtils::IsMarketExist()
{
    return engine::AsBool(OnUtils("isMarketExist"));
}

void AppUtils::SetChestNotificationTime(int type, std::int64_t time)
{
    OnUtils("setChestNotificationTime", {type, time});
}

bool AppUtils::SaveImageToGallery(const std::string& path, int width, int height, bool hasAlpha,
                                  const std::string& operation, const std::string& gameObject,
                                  const std::string& callback)
{
    return engine::AsBool(
        OnUtils("saveImageToGallery", {path, width, height, hasAlpha, operation, gameObject, callback}));
}

void AppUtils::ShareImage(const std::string& path, int width, int height, bool hasAlpha,
                          const std::string& targetPackageOrChooserTitle)
{
    OnUtils("shareImage", {path, width, height, hasAlpha, targetPackageOrChooserTitle});
}

void AppUtils::CopyToClipboard(const std::string& text, const std::string& toastText)
{
    OnUtils("CopyToClipboard", {text, toastText});
}

void AppUtils::Vibrate(std::int64_t milliseconds)
{
    // Takes two steps: the activity hands out the vibrator service as a Java object, then
    // `vibrate` is called on that object. The service is looked up for each vibration.
    const JavaObject vibrator = engine::AsObject(OnActivity("getSystemService", {std::string("vibrator")}));
    Host().Call(vibrator, "vibrate", {milliseconds});
}

void AppUtils::GotoPlayStore()
{
    // The store helper is a separate Java class without a wrapper function above, so the activity
    // is passed by hand as its first argument.
    Host().CallStatic(StoreHelperClass, "goToGooglePlayStore", {Activity()});
}
