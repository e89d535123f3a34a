/** @file
 * `HostApplication`: the application that hosts the game on the phone. It answers the calls
 * the game makes into its Java layer (`CallStatic`, `Call`, `GetStaticField`), reports device
 * and app facts, does what the game cannot do itself (open a link or a mail, use the
 * clipboard, show a toast, vibrate, open the store page), and talks back to the game by
 * messages to a named scene object (`SendMessageToObject`, as it answers the advertising-id
 * request).
 *
 * Everything here is called on the main thread. Answers to the game come as messages on a
 * later frame, never inside the call that asked.
 */
#pragma once

#include "engine/platform/device_info.h"
#include "engine/platform/java_types.h"

#include <string>
#include <string_view>

namespace engine
{

/// The app's own identity, as the build gives it.
struct AppInfo
{
    std::string packageName;
    std::string versionName;
    int versionCode = 0;
};

class HostApplication
{
public:
    /// The host's phone-info class is this suffix after the SDK's library root.
    static constexpr const char* PHONE_INFO_CLASS_SUFFIX = ".phoneinfo.PhoneInfo";
    /// Phone-info method: (activity) -> the base information as a JSON object text.
    static constexpr const char* BASE_INFOS_METHOD = "getBaseInfos";
    /// Phone-info method: (activity, object name, method name): looks the advertising id up
    /// and sends it as a message to that object's method.
    static constexpr const char* ADVERTISING_ID_METHOD = "requestAdvertisingId";
    /// The advertising id when there is none to give.
    static constexpr const char* AD_ID_UNAVAILABLE = "unavailable";

    virtual ~HostApplication() = default;

    // --- Facts ---
    virtual const DeviceInfo& Device() const = 0;
    virtual const AppInfo& App() const = 0;
    /// The app's internal storage folder (the data folder).
    virtual std::string InternalStorage() const = 0;
    virtual bool IsNetworkReachable() const = 0;

    // --- What the host does for the game ---
    /// Opens an http, https or mailto link in the system's handler. False (logged) when the
    /// link is refused or nothing could open it.
    virtual bool OpenUrl(std::string_view url) = 0;
    /// Opens a new mail to `address` in the system's mail program.
    virtual bool SendMail(std::string_view address, std::string_view subject, std::string_view body) = 0;
    /// Puts `text` on the system clipboard. False (logged) when there is no clipboard; the
    /// text is still kept for `ClipboardText` of this run.
    virtual bool SetClipboardText(std::string text) = 0;
    virtual std::string ClipboardText() const = 0;
    /// A short text over the game for `seconds` of real time.
    virtual void ShowToast(std::string text, double seconds = 2.0) = 0;
    virtual void Vibrate(std::int64_t milliseconds) = 0;
    /// The app's page in the store (the rating prompt's five stars).
    virtual void OpenStorePage() = 0;
    /// Shares a picture file with a title through the system's share sheet; false (the
    /// default) where there is none.
    virtual bool ShareImage(const std::string& /*picture*/, const std::string& /*title*/) { return false; }

    // --- Talking back ---
    /// Calls `method(argument)` on the object named `objectName` on a later frame.
    virtual void SendMessageToObject(std::string objectName, std::string method, std::string argument) = 0;

    // --- The Java bridge ---
    virtual JavaValue CallStatic(std::string_view className, std::string_view method,
                                 const JavaArgs& args) = 0;
    virtual JavaValue Call(const JavaObject& target, std::string_view method, const JavaArgs& args) = 0;
    virtual JavaValue GetStaticField(std::string_view className, std::string_view field) = 0;

    /// Main thread, once per frame: delivers messages, ages toasts.
    virtual void Poll() {}
};

} // namespace engine
