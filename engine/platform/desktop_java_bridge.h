/** @file
 * `DesktopJavaBridge`: the desktop's answers to the game's calls into the host's Java layer.
 * Each call of the bridge's contract (the host utility, statistics uploader, campaign
 * tracker, A/B bridge, build configuration, store helper, the maker's utility class, the
 * phone-info class and Android's toast, on the activity and on the objects these return) is
 * matched by class, method and argument types, and answered from the desktop host's facts
 * and facilities. What a desktop has no counterpart for (host messages, statistics and
 * tracking of the host, notifications, sharing) is recorded in the engine log.
 *
 * A call outside the contract throws `JavaCallError` with the Java exception's name, as the
 * phone would: a misspelt method or a wrong argument type fails here, not silently.
 */
#pragma once

#include "engine/platform/java_types.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine
{

class HostApplication;

class DesktopJavaBridge
{
public:
    static constexpr const char* ACTIVITY_CLASS = "android.app.Activity";
    static constexpr const char* HOST_UTILS_CLASS = "com.hostlib.util.HostAppUtils";
    static constexpr const char* STATS_UPLOADER_CLASS = "com.hostlib.stats.StatsUploader";
    static constexpr const char* CAMPAIGN_TRACKER_CLASS = "com.hostlib.track.CampaignTracker";
    static constexpr const char* ABTEST_BRIDGE_CLASS = "com.hostlib.abtest.AbtestBridge";
    static constexpr const char* BUILD_CONFIG_CLASS = "com.velotra.paint.BuildConfig";
    static constexpr const char* STORE_HELPER_CLASS = "com.brontal.blocks.util.AppUtil";
    static constexpr const char* UTIL_CLASS = "com.nimbo.util.Util";
    static constexpr const char* TOAST_CLASS = "android.widget.Toast";
    static constexpr const char* VIBRATOR_CLASS = "android.os.Vibrator";

    /// `galleryDir`: where "saveImageToGallery" puts pictures (a folder of the user's own).
    DesktopJavaBridge(HostApplication& host, std::filesystem::path galleryDir);

    JavaValue CallStatic(std::string_view className, std::string_view method, const JavaArgs& args);
    JavaValue Call(const JavaObject& target, std::string_view method, const JavaArgs& args);
    JavaValue GetStaticField(std::string_view className, std::string_view field);

    /// The base information as the phone-info class gives it (a JSON object text).
    std::string BaseInfosJson() const;
    /// The language the game asked the host to use, else the device's.
    std::string Language() const;

private:
    using Handler = std::function<JavaValue(const JavaArgs&)>;
    struct Method
    {
        bool isStatic;
        std::vector<std::string> params;
        Handler fn;
    };

    void DefineStatic(std::string_view className, std::string_view method, std::vector<std::string> params,
                      Handler fn);
    void DefineInstance(std::string_view className, std::string_view method, std::vector<std::string> params,
                        Handler fn);
    void DefineAll();
    JavaValue Dispatch(bool isStatic, std::string_view className, std::string_view method,
                       const JavaArgs& args);
    /// The class name used for lookups: every library root's phone-info class is one.
    static std::string Canonical(std::string_view className);
    JavaObject NewObject(std::string className);

    // The contract's answers that do more than one line.
    JavaValue SaveImageToGallery(const JavaArgs& args);
    std::string MailBody(std::string_view suggestion, std::string_view info, std::string_view extra) const;

    HostApplication& _host;
    std::filesystem::path _galleryDir;
    std::unordered_map<std::string, std::vector<Method>> _methods;
    std::unordered_map<std::string, std::unordered_map<std::string, JavaValue>> _fields;
    std::string _languageOverride;

    struct ToastState
    {
        std::string text;
        double seconds;
    };
    /// Java objects handed out (toasts, uploader, vibrator), by id; toasts are kept until
    /// shown, the newest `MAX_OBJECTS` at most.
    std::map<std::int64_t, ToastState> _toasts;
    std::int64_t _nextObjectId = 1;
    static constexpr std::size_t MAX_OBJECTS = 64;
};

} // namespace engine
