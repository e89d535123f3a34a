/** @file
 * `AppUtils`: the game's side of the host application's Java layer. Each operation makes one
 * call through the engine's Java bridge (`engine::Platform::Host()`) and converts its answer.
 * The targets are the player activity and the host's classes named below.
 *
 * Only `HasHost` catches a failing call (its answer: no host, kept for the run); every other
 * operation lets the bridge's `engine::JavaCallError` reach the caller, as a missing class or
 * method is a programming error.
 */
#pragma once

#include "host/device_type.h"

#include <cstdint>
#include <string>
#include <vector>

class AppUtils
{
public:
    static constexpr float DEFAULT_SCREEN_DENSITY = 2.5f;

    static constexpr const char* HostUtilsClass = "com.hostlib.util.HostAppUtils";
    static constexpr const char* StatsUploaderClass = "com.hostlib.stats.StatsUploader";
    static constexpr const char* CampaignTrackerClass = "com.hostlib.track.CampaignTracker";
    static constexpr const char* AbtestBridgeClass = "com.hostlib.abtest.AbtestBridge";
    static constexpr const char* BuildConfigClass = "com.velotra.paint.BuildConfig";
    static constexpr const char* StoreHelperClass = "com.brontal.blocks.util.AppUtil";
    static constexpr const char* ToastClass = "android.widget.Toast";

    /// 0 = not yet known, 1 = a host is present, -1 = no host.
    static inline int sHasHost = 0;
    /// 0 until read from the host.
    static inline float sScreenDensity = 0.0f;

    // --- Used by the game and the framework's scene base ---
    /// Probes the activity once per run ("isHost"); a failing probe means no host.
    static bool HasHost();
    static void ReadyToHideSplashScreen(float restSeconds);
    static void HideSplashScreen();

    // --- Host messages ---
    static void SendHostMessage(int what, int arg1, int arg2);
    static void SendHostMessage(int what, int arg1, int arg2, const std::string& extra);
    static void PostHostMessage(int what, int arg1, int arg2, std::int64_t delay);
    static void PostHostMessage(int what, int arg1, int arg2, const std::string& extra, std::int64_t delay);

    // --- The host's statistics and tracking ---
    static void Upload101(const std::string& operationCode, const std::string& statisticsObject,
                          const std::string& entrance, const std::string& tabId, bool success);
    static void Upload101(const std::string& operationCode, const std::string& statisticsObject, int tabId,
                          bool success);
    static void Upload101WithEntrance(const std::string& operationCode, const std::string& statisticsObject,
                                      const std::string& entrance);
    static void Upload101WithTab(const std::string& operationCode, const std::string& statisticsObject,
                                 int tabId);
    static void Upload103WithTab(const std::string& operationCode, const std::string& statisticsObject,
                                 int tabId);
    static void Upload103(const std::string& operationCode, const std::string& statisticsObject,
                          const std::string& entrance, int tabId);
    static void UACTrackEvent(const std::string& eventName);
    static void UACTrackEvent(const std::string& eventName, int count);
    static void UACTrackPurchaseEvent(const std::string& eventName, int count, const std::string& value);
    static void UACTrackEventTotalCount(const std::string& eventName, int count);

    // --- Build and device facts ---
    static int VERSION_CODE();
    static std::string VERSION_NAME();
    static std::string GetRequestPhead();
    static std::string GetBuyChannel();
    static int GetUserFrom();
    static std::string GetDeviceID();
    static std::string GetDeviceInfo4RedeemCode();
    static std::string GetLang();
    static std::string GetCountry();
    static std::string GetDefaultCountry();
    static void SetLocalizationLanguage(const std::string& language);
    static std::string GetInternalStorage();
    /// Without a host: the screen's dots per inch / 240 (`DEFAULT_SCREEN_DENSITY` when the
    /// screen is unknown); with one: the activity's answer, read until it is not 0.
    static float GetScreenDensity();
    static bool IsNetworkConnected();
    static DeviceType GetDeviceType() { return DeviceType::ANDROID; }

    // --- The host's A/B tests ---
    static bool IsInterstitialWild();
    static int GetSubscriptionPatternAbtest();
    static std::vector<std::int64_t> GetSubscriptionFakeCountAbtest();
    static bool GetInfoFlowAbtestResult();
    static int GetSubscriptionAbtest() { return 0; }

    // --- What the host does for the game ---
    static void ShowToast(const std::string& msg);
    static bool IsMarketExist();
    static void SetChestNotificationTime(int type, std::int64_t time);
    static bool SaveImageToGallery(const std::string& path, int width, int height, bool hasAlpha,
                                   const std::string& operation, const std::string& gameObject,
                                   const std::string& callback);
    static void ShareImage(const std::string& path, int width, int height, bool hasAlpha,
                           const std::string& targetPackageOrChooserTitle);
    static void CopyToClipboard(const std::string& text, const std::string& toastText);
    static void Vibrate(std::int64_t milliseconds);
    static void GotoPlayStore();

    /// No effect (kept for the bridge's callers).
    static void ShowLog(const std::string&) {}
    static void PlayVideo(const std::string&) {}
};
