/*
 * Answers calls to named Java classes on a desktop by looking up C++ handlers that act on the
 * `HostApplication` or write a log line. The constructor fills a table keyed by class and method,
 * and `Dispatch` then picks the overload whose parameter types match the arguments exactly, so a
 * handler can read its arguments by position without checking them. A name or signature that is
 * not in the table ends in a `JavaCallError` worded like the matching Java exception. Some state
 * carries over between calls: the language override feeds later language answers, the base infos
 * and support mails, and a toast made by `makeText` waits in a table until `show` is called on the
 * returned object.
 */
#include "engine/platform/desktop_java_bridge.h"

#include "engine/core/debug_log.h"
#include "engine/platform/host_application.h"

#include <nlohmann/json.hpp>
#include <system_error>

namespace engine
{
namespace
{
namespace fs = std::filesystem;

// These four readers rely on `Dispatch` having compared the argument types first. `std::get`
// throws `std::bad_variant_access` on another type, so an index used in a handler has to agree
// with the parameter list it was registered with.
const std::string& Str(const JavaArgs& args, std::size_t i)
{
    return std::get<std::string>(args[i]);
}
std::int32_t Int(const JavaArgs& args, std::size_t i)
{
    return std::get<std::int32_t>(args[i]);
}
std::int64_t Long(const JavaArgs& args, std::size_t i)
{
    return std::get<std::int64_t>(args[i]);
}
bool Bool(const JavaArgs& args, std::size_t i)
{
    return std::get<bool>(args[i]);
}

/// A call that the desktop has nothing to do with: recorded, answered with void.
JavaValue Record(const std::string& what)
{
    DebugLog::Log("host (desktop): " + what);
    return {};
}

// Characters inside the text are not escaped. The result is meant for log lines and error texts,
// where the quotes make an empty argument visible as "".
std::string Quote(std::string_view s)
{
    std::string quoted = "\"";
    quoted += s;
    quoted += '"';
    return quoted;
}

// Serves four overloads, told apart by the arguments themselves. (1, 2, 3) gives "what=1 arg1=2
// arg2=3"; a string in fourth place adds " extra=", and a long in last place adds " delay=".
std::string HostMessageText(const JavaArgs& args)
{
    std::string text = "host message what=" + std::to_string(Int(args, 0)) +
                       " arg1=" + std::to_string(Int(args, 1)) + " arg2=" + std::to_string(Int(args, 2));
    // The type test is needed besides the size test: in `PostHostMessage` the fourth argument is
    // the delay, a long, and reading it as a string would throw.
    if (args.size() > 3 && std::holds_alternative<std::string>(args[3]))
        text += " extra=" + Quote(Str(args, 3));
    // `back()` is valid here because the three ints were already read above. With (1, 2, 3, "x",
    // 500) this adds " delay=500 ms" after the extra.
    if (std::holds_alternative<std::int64_t>(args.back()))
        text += " delay=" + std::to_string(Long(args, args.size() - 1)) + " ms";
    return text + " (the desktop host has no handler for it)";
}

/// Toast durations of Android's LENGTH_SHORT and LENGTH_LONG, in seconds.
constexpr double TOAST_SHORT_SECONDS = 2.0;
constexpr double TOAST_LONG_SECONDS = 3.5;
} // namespace

DesktopJavaBridge::DesktopJavaBridge(HostApplication& host, fs::path galleryDir)
    : _host(host), _galleryDir(std::move(galleryDir))
{
    // Handlers keep `this` and a reference to the host, so the bridge must stay at its address and
    // the host must outlive it. The host's `App()` is already called during this step and has to
    // work by then; device facts are asked for only when a handler runs.
    DefineAll();
}

// Folds each class name that ends in the phone info suffix into one key, so the same handlers
// answer under any library root. "x" plus the suffix becomes "*" plus the suffix, and applying the
// function again changes nothing. A name equal to the bare suffix is left as it is.
std::string DesktopJavaBridge::Canonical(std::string_view className)
{
    const std::string_view suffix = HostApplication::PHONE_INFO_CLASS_SUFFIX;
    if (className.size() > suffix.size() && className.substr(className.size() - suffix.size()) == suffix)
        return std::string("*") + std::string(suffix);
    return std::string(className);
}

// Overloads share one key and are kept in the order they were registered. The stored flag is what
// separates a static method from an instance method of the same class and name.
void DesktopJavaBridge::DefineStatic(std::string_view className, std::string_view method,
                                     std::vector<std::string> params, Handler fn)
{
    _methods[Canonical(className) + "#" + std::string(method)].push_back(
        {true, std::move(params), std::move(fn)});
}

// The class name is stored as given, without `Canonical`. `Dispatch` builds its key for instance
// calls the same way, and the two must stay in step or the lookup misses.
void DesktopJavaBridge::DefineInstance(std::string_view className, std::string_view method,
                                       std::vector<std::string> params, Handler fn)
{
    _methods[std::string(className) + "#" + std::string(method)].push_back(
        {false, std::move(params), std::move(fn)});
}

// The counter is shared by all classes and only goes up, so an id identifies one object across
// toasts, vibrators and uploaders.
JavaObject DesktopJavaBridge::NewObject(std::string className)
{
    return {std::move(className), _nextObjectId++};
}

JavaValue DesktopJavaBridge::CallStatic(std::string_view className, std::string_view method,
                                        const JavaArgs& args)
{
    return Dispatch(true, className, method, args);
}

JavaValue DesktopJavaBridge::Call(const JavaObject& target, std::string_view method, const JavaArgs& args)
{
    // An object with an empty class name stands for Java's null, so the call fails as it would in
    // Java, before any lookup.
    if (target.className.empty())
        throw JavaCallError("java.lang.NullPointerException: " + std::string(method) + " on null");
    // `show` is handled here and not in the table because handlers receive only the arguments,
    // while this call needs the target's id to find its text. With arguments, `show` falls through
    // to `Dispatch` and finds no such method.
    if (target.className == TOAST_CLASS && method == "show" && args.empty())
    {
        // The entry stays in the table after showing, so the same toast can be shown again. It is
        // missing once `makeText` has dropped it to make room.
        auto it = _toasts.find(target.id);
        if (it == _toasts.end())
            throw JavaCallError("java.lang.IllegalStateException: no such toast");
        _host.ShowToast(it->second.text, it->second.seconds);
        return {};
    }
    return Dispatch(false, target.className, method, args);
}

// Fields are looked up by the exact class name, without `Canonical`, among the values that
// `DefineAll` stored. The class is checked before the field so that each failure gets its own Java
// exception name.
JavaValue DesktopJavaBridge::GetStaticField(std::string_view className, std::string_view field)
{
    auto cls = _fields.find(std::string(className));
    if (cls == _fields.end())
        throw JavaCallError("java.lang.ClassNotFoundException: " + std::string(className));
    auto it = cls->second.find(std::string(field));
    if (it == cls->second.end())
        throw JavaCallError("java.lang.NoSuchFieldError: " + std::string(className) + "." +
                            std::string(field));
    return it->second;
}

JavaValue DesktopJavaBridge::Dispatch(bool isStatic, std::string_view className, std::string_view method,
                                      const JavaArgs& args)
{
    // Static keys go through `Canonical` and instance keys do not, mirroring `DefineStatic` and
    // `DefineInstance`.
    const std::string key =
        (isStatic ? Canonical(className) : std::string(className)) + "#" + std::string(method);
    auto it = _methods.find(key);
    if (it != _methods.end())
        for (const Method& m : it->second)
        {
            // The sizes must be equal before the loop below, which indexes `m.params` by the
            // argument count.
            if (m.isStatic != isStatic || m.params.size() != args.size())
                continue;
            bool match = true;
            // Type names are compared for equality, with no widening as Java would do: `vibrate`
            // is registered with a long, so passing an int ends in NoSuchMethodError.
            for (std::size_t i = 0; i < args.size() && match; ++i)
                match = JavaTypeName(args[i]) == m.params[i];
            // The handler runs while its own table entry is in use, so a handler must not register
            // methods: growing the vector could move the function being executed. A
            // `JavaCallError` thrown by the handler goes straight to the caller.
            if (match)
                return m.fn(args);
        }

    // Tell a missing class from a missing method, as the phone's exceptions do.
    const std::string prefix = (isStatic ? Canonical(className) : std::string(className)) + "#";
    // A class counts as known when it has a field or at least one method key starting with its
    // prefix. The "#" at the end of the prefix keeps a class from matching another whose name
    // merely begins the same way. This scan of the whole table is paid only on a failed call.
    bool classKnown = _fields.contains(std::string(className));
    for (const auto& entry : _methods)
        classKnown = classKnown || entry.first.rfind(prefix, 0) == 0;
    if (!classKnown)
        throw JavaCallError("java.lang.ClassNotFoundException: " + std::string(className));
    throw JavaCallError("java.lang.NoSuchMethodError: " + std::string(isStatic ? "static " : "") +
                        std::string(className) + "." + JavaSignature(method, args));
}

// An empty override means none is set, so `setLocalizationLanguage` with an empty string goes back
// to the device's language.
std::string DesktopJavaBridge::Language() const
{
    return _languageOverride.empty() ? _host.Device().language : _languageOverride;
}

// Builds the JSON text returned both by `getPhead` and by the phone info class, so a change here
// alters both answers.
std::string DesktopJavaBridge::BaseInfosJson() const
{
    const DeviceInfo& device = _host.Device();
    const AppInfo& app = _host.App();
    std::string country;
    // The cast to unsigned char is required: `std::tolower` is undefined for negative values other
    // than EOF, which a plain char may hold. Only this JSON lowers the country ("BR" becomes
    // "br"); `getCountry` returns it unchanged.
    for (char c : device.country)
        country += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // `ordered_json` writes the keys in the order they are inserted below, where the plain `json`
    // type would sort them by name.
    nlohmann::ordered_json info;
    info["country"] = country;
    info["language"] = Language();
    info["osVersion"] = device.osName + " " + device.osVersion;
    info["rom"] = device.rom;
    info["userId"] = device.uniqueId;
    info["phoneModel"] = device.model;
    info["phoneOrTablet"] = 1; // the game's window is a portrait phone screen
    info["adId"] = HostApplication::AD_ID_UNAVAILABLE;
    info["packageName"] = app.packageName;
    info["versionName"] = app.versionName;
    info["versionCode"] = app.versionCode;
    // `dump()` throws if a string is not valid UTF-8, so the device and app texts must be.
    return info.dump();
}

// Puts the user's words first and the technical lines last. Empty `suggestion` and `info` leave no
// blank lines behind, while `extra` is added exactly as given, including whatever line break it
// ends with.
std::string DesktopJavaBridge::MailBody(std::string_view suggestion, std::string_view info,
                                        std::string_view extra) const
{
    const DeviceInfo& device = _host.Device();
    const AppInfo& app = _host.App();
    std::string body;
    if (!suggestion.empty())
        body += std::string(suggestion) + "\n\n\n";
    if (!info.empty())
        body += std::string(info) + "\n";
    body += extra;
    body +=
        "App: " + app.packageName + " " + app.versionName + " (" + std::to_string(app.versionCode) + ")\n";
    body += "Device: " + device.model + ", " + device.osName + " " + device.osVersion + "\n";
    // Language "pt" with country "BR" gives "pt-BR", and an empty country gives just "pt". The
    // language may come from the override while the country is still the device's.
    body += "Language: " + Language() + (device.country.empty() ? "" : "-" + device.country) + "\n";
    body += "Id: " + device.uniqueId + "\n";
    return body;
}

// Copies the file byte for byte; the width, height, alpha and operation arguments are not used.
// The outcome is reported twice, as the returned boolean and as a message to the named game
// object.
JavaValue DesktopJavaBridge::SaveImageToGallery(const JavaArgs& args)
{
    // (activity, path, width, height, hasAlpha, operation, gameObject, callback)
    const fs::path source = Str(args, 1);
    const std::string& object = Str(args, 6);
    const std::string& callback = Str(args, 7);
    // With an error code passed in, the file calls below report failure through it and the return
    // value and do not throw for file system errors, so the callback is still sent.
    std::error_code ec;
    bool saved = false;
    fs::path target;
    if (_galleryDir.empty())
        DebugLog::LogError("host: saveImageToGallery: no picture folder on this desktop");
    else if (!fs::is_regular_file(source, ec) || source.filename().empty())
        DebugLog::LogError("host: saveImageToGallery: no picture at " + source.string());
    else
    {
        // Only the file's own name goes into the gallery: the caller's path picks no folder there.
        target = _galleryDir / source.filename();
        // Its result is not tested: if the folder could not be made, the copy below fails too and
        // sets `ec` to its own reason, which is the one logged.
        fs::create_directories(_galleryDir, ec);
        // A picture with the same file name already in the gallery is replaced.
        saved = fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        if (!saved)
            DebugLog::LogError("host: saveImageToGallery: cannot copy to " + target.string() + " (" +
                               ec.message() + ")");
        else
            DebugLog::Log("host: picture saved to " + target.string());
    }
    // The message goes out on failure as well, with an empty path, so that a game object waiting
    // for the callback hears back. Both names are needed to address it.
    if (!object.empty() && !callback.empty())
        _host.SendMessageToObject(object, callback, saved ? target.string() : std::string());
    return saved;
}

// Registers every handler once, at construction. Each parameter list is also the contract for the
// indexes its handler reads, so the two have to be changed together.
void DesktopJavaBridge::DefineAll()
{
    const std::string A = ACTIVITY_CLASS;
    const std::string S = "String", I = "int", L = "long", F = "float", Z = "boolean";
    HostApplication& host = _host;

    // --- The activity ---
    // No "isHost": the desktop stands in for the host's services but is no host application,
    // so the game's host probe fails here as it does on a phone without one.
    DefineInstance(A, "readyToHideSplashScreen", {F},
                   [](const JavaArgs& a)
                   {
                       return Record("readyToHideSplashScreen(" + std::to_string(std::get<float>(a[0])) +
                                     "): the desktop shows no splash screen");
                   });
    DefineInstance(A, "hideSplashScreen", {},
                   [](const JavaArgs&)
                   { return Record("hideSplashScreen: the desktop shows no splash screen"); });
    // Both overloads share one handler, since `HostMessageText` looks at the arguments to see
    // whether a fourth one is there.
    for (const auto& params : {std::vector<std::string>{I, I, I}, std::vector<std::string>{I, I, I, S}})
        DefineInstance(A, "sendMessage", params,
                       [](const JavaArgs& a) { return Record(HostMessageText(a)); });
    DefineInstance(A, "PostHostMessage", {I, I, I, L},
                   [](const JavaArgs& a) { return Record(HostMessageText(a)); });
    DefineInstance(A, "PostMessage", {I, I, I, S, L},
                   [](const JavaArgs& a) { return Record(HostMessageText(a)); });
    DefineInstance(A, "getSystemService", {S},
                   [this](const JavaArgs& a) -> JavaValue
                   {
                       if (Str(a, 0) == "vibrator")
                           return NewObject(VIBRATOR_CLASS);
                       return {}; // Android answers null for a service it does not have
                   });
    // Found by the class name of the object that `getSystemService` returned; the object's id
    // plays no part.
    DefineInstance(VIBRATOR_CLASS, "vibrate", {L},
                   [&host](const JavaArgs& a) -> JavaValue
                   {
                       host.Vibrate(Long(a, 0));
                       return {};
                   });
    DefineInstance(A, "getInternalStorage", {},
                   [&host](const JavaArgs&) -> JavaValue { return host.InternalStorage(); });
    // A display of 320 dots per inch gives 320 / 160 = 2.0.
    DefineInstance(A, "getScreenDensity", {},
                   [&host](const JavaArgs&) -> JavaValue
                   {
                       // Android's density: 1 at 160 dots per inch; 0 while the display is unknown.
                       return host.Device().dpi / 160.0f;
                   });

    // --- Host utility class ---
    const std::string U = HOST_UTILS_CLASS;
    DefineStatic(U, "getPhead", {A}, [this](const JavaArgs&) -> JavaValue { return BaseInfosJson(); });
    DefineStatic(U, "getBuychannel", {},
                 [](const JavaArgs&) -> JavaValue
                 {
                     return std::string(); // a desktop install comes through no store channel
                 });
    // The explicit `std::int32_t` makes the variant hold a Java int, not another numeric
    // alternative.
    DefineStatic(U, "getUseFrom", {}, [](const JavaArgs&) -> JavaValue { return std::int32_t{0}; });
    DefineStatic(U, "getAndroidId", {A},
                 [&host](const JavaArgs&) -> JavaValue { return host.Device().uniqueId; });
    DefineStatic(U, "getDeviceInfo", {A},
                 [&host](const JavaArgs&) -> JavaValue
                 {
                     const DeviceInfo& d = host.Device();
                     return d.model + "|" + d.osName + " " + d.osVersion + "|" + d.uniqueId;
                 });
    DefineStatic(U, "isMarketExist", {A}, [](const JavaArgs&) -> JavaValue { return false; });
    DefineStatic(U, "setChestNotificationTime", {A, I, L},
                 [](const JavaArgs& a)
                 {
                     return Record("notification " + std::to_string(Int(a, 1)) + " at " +
                                   std::to_string(Long(a, 2)) + ": the desktop shows no notifications");
                 });
    DefineStatic(U, "saveImageToGallery", {A, S, I, I, Z, S, S, S},
                 [this](const JavaArgs& a) { return SaveImageToGallery(a); });
    // The host's own share sheet is tried first with the picture and title; the request is only
    // logged when the host declines it. The size and alpha arguments are dropped.
    DefineStatic(U, "shareImage", {A, S, I, I, Z, S},
                 [&host](const JavaArgs& a) -> JavaValue
                 {
                     if (host.ShareImage(Str(a, 1), Str(a, 5)))
                         return {};
                     return Record("shareImage " + Quote(Str(a, 1)) + ": the desktop has no share sheet");
                 });
    // The second argument is the text to copy and the third is a notice for the player; an empty
    // notice shows no toast.
    DefineStatic(U, "CopyToClipboard", {A, S, S},
                 [&host](const JavaArgs& a) -> JavaValue
                 {
                     host.SetClipboardText(Str(a, 1));
                     if (!Str(a, 2).empty())
                         host.ShowToast(Str(a, 2));
                     return {};
                 });
    DefineStatic(U, "getLang", {A}, [this](const JavaArgs&) -> JavaValue { return Language(); });
    DefineStatic(U, "getCountry", {A},
                 [&host](const JavaArgs&) -> JavaValue { return host.Device().country; });
    DefineStatic(U, "getDefaultCountry", {A},
                 [&host](const JavaArgs&) -> JavaValue { return host.Device().country; });
    // Takes effect at once for `getLang`, the base infos and the mail text, because they all ask
    // `Language()` at the time of the call.
    DefineStatic(U, "setLocalizationLanguage", {A, S},
                 [this](const JavaArgs& a) -> JavaValue
                 {
                     _languageOverride = Str(a, 1);
                     return {};
                 });

    // --- Statistics uploader, campaign tracker, A/B bridge: the host's own services ---
    const std::string Up = STATS_UPLOADER_CLASS;
    // Hands out a new object on each call, unlike a real singleton. That makes no difference here,
    // as the upload handlers keep no state and never see the object's id.
    DefineStatic(Up, "getInstance", {A},
                 [this](const JavaArgs&) -> JavaValue { return NewObject(STATS_UPLOADER_CLASS); });
    DefineInstance(Up, "upload101Statistics", {S, S, S, S, Z},
                   [](const JavaArgs& a)
                   {
                       return Record("host statistics 101 op=" + Quote(Str(a, 0)) +
                                     " obj=" + Quote(Str(a, 1)) + " entrance=" + Quote(Str(a, 2)) +
                                     " tab=" + Quote(Str(a, 3)) + (Bool(a, 4) ? " success" : " failure") +
                                     " (not uploaded from the desktop)");
                   });
    // Two overloads share this name; the argument count decides, and the longer one adds the
    // entrance.
    DefineInstance(Up, "upload103Statistics", {S, S, I},
                   [](const JavaArgs& a)
                   {
                       return Record("host statistics 103 op=" + Quote(Str(a, 0)) +
                                     " obj=" + Quote(Str(a, 1)) + " tab=" + std::to_string(Int(a, 2)) +
                                     " (not uploaded from the desktop)");
                   });
    DefineInstance(Up, "upload103Statistics", {S, S, I, S},
                   [](const JavaArgs& a)
                   {
                       return Record("host statistics 103 op=" + Quote(Str(a, 0)) +
                                     " obj=" + Quote(Str(a, 1)) + " tab=" + std::to_string(Int(a, 2)) +
                                     " entrance=" + Quote(Str(a, 3)) + " (not uploaded from the desktop)");
                   });
    const std::string T = CAMPAIGN_TRACKER_CLASS;
    // Makes one logging handler per kind of event, usable for all the tracker's signatures. For
    // example, purchase with (activity, "gems", 3, "USD") logs: campaign tracker purchase "gems" 3
    // "USD".
    const auto track = [](const std::string& kind)
    {
        // `kind` is captured by copy because the handler outlives this function's parameter.
        return [kind](const JavaArgs& a)
        {
            std::string text = "campaign tracker " + kind + " " + Quote(Str(a, 1));
            // Index 0 is the activity and index 1 the event name, so the extra values start at 2.
            // Each must be an int or a string, as in the signatures registered below; another type
            // would throw in `Str`.
            for (std::size_t i = 2; i < a.size(); ++i)
            {
                text += ' ';
                text +=
                    std::holds_alternative<std::int32_t>(a[i]) ? std::to_string(Int(a, i)) : Quote(Str(a, i));
            }
            return Record(text + " (no tracker on the desktop)");
        };
    };
    DefineStatic(T, "trackEvent", {A, S}, track("event"));
    DefineStatic(T, "trackEvent", {A, S, I}, track("event"));
    DefineStatic(T, "trackPurchaseEvent", {A, S, I, S}, track("purchase"));
    DefineStatic(T, "trackEventTotalCount", {A, S, I}, track("total count"));
    const std::string B = ABTEST_BRIDGE_CLASS;
    // The desktop host runs no A/B tests of its own: every answer is "not in a test".
    DefineStatic(B, "isInterstitialWild", {A}, [](const JavaArgs&) -> JavaValue { return false; });
    DefineStatic(B, "GetSubscriptionPatternAbtest", {A},
                 [](const JavaArgs&) -> JavaValue { return std::int32_t{0}; });
    DefineStatic(B, "GetSubscriptionFakeCountAbtest", {A},
                 [](const JavaArgs&) -> JavaValue { return std::vector<std::int64_t>{}; });
    DefineStatic(B, "GetInfoFlowAbtestResult", {A}, [](const JavaArgs&) -> JavaValue { return false; });

    // --- Build configuration and store helper ---
    _fields[BUILD_CONFIG_CLASS]["VERSION_CODE"] = std::int32_t{host.App().versionCode};
    _fields[BUILD_CONFIG_CLASS]["VERSION_NAME"] = host.App().versionName;
    DefineStatic(STORE_HELPER_CLASS, "goToGooglePlayStore", {A},
                 [&host](const JavaArgs&) -> JavaValue
                 {
                     host.OpenStorePage();
                     return {};
                 });

    // --- The maker's utility class: support mail ---
    DefineStatic(UTIL_CLASS, "sendEmailWithCustomCommonInfo", {S, S, S, S, S},
                 [this, &host](const JavaArgs& a) -> JavaValue
                 {
                     // The Java order differs from `MailBody`'s: arguments 3 and 4 are the
                     // suggestion and info that open the mail, and argument 2 is the extra text
                     // placed after them.
                     host.SendMail(Str(a, 0), Str(a, 1), MailBody(Str(a, 3), Str(a, 4), Str(a, 2)));
                     return {};
                 });
    DefineStatic(UTIL_CLASS, "sendEmailWithCommonInfo", {S, S, S},
                 [this, &host](const JavaArgs& a) -> JavaValue
                 {
                     // The short form has no suggestion or info, so its body starts directly with
                     // the extra text.
                     host.SendMail(Str(a, 0), Str(a, 1), MailBody({}, {}, Str(a, 2)));
                     return {};
                 });

    // --- Phone info (under whatever library root the SDK is configured with) ---
    const std::string P = Canonical(std::string("x") + HostApplication::PHONE_INFO_CLASS_SUFFIX);
    DefineStatic(P, HostApplication::BASE_INFOS_METHOD, {A},
                 [this](const JavaArgs&) -> JavaValue { return BaseInfosJson(); });
    DefineStatic(P, HostApplication::ADVERTISING_ID_METHOD, {A, S, S},
                 [&host](const JavaArgs& a) -> JavaValue
                 {
                     // A desktop has no advertising id; the answer comes later, as on the phone.
                     host.SendMessageToObject(Str(a, 1), Str(a, 2), HostApplication::AD_ID_UNAVAILABLE);
                     return {};
                 });

    // --- Android's toast ---
    const auto makeText = [this](const std::string& text, double seconds) -> JavaValue
    {
        // Making room before inserting keeps the table at no more than `MAX_OBJECTS` entries. The
        // game never releases a toast explicitly, so without this the table would grow with every
        // `makeText`.
        if (_toasts.size() >= MAX_OBJECTS)
            _toasts.erase(_toasts.begin());
        JavaObject toast = NewObject(TOAST_CLASS);
        _toasts[toast.id] = {text, seconds};
        return toast;
    };
    // The handlers take their own copy of `makeText`, since the local variable is gone when they
    // run. Duration 1 means long, and any other int is treated as short.
    DefineStatic(TOAST_CLASS, "makeText", {A, S, I},
                 [makeText](const JavaArgs& a)
                 { return makeText(Str(a, 1), Int(a, 2) == 1 ? TOAST_LONG_SECONDS : TOAST_SHORT_SECONDS); });
    // Same name and argument count as the overload above; the type of the third argument selects
    // this one. Here the duration is given by its constant's name, and an unknown name is rejected
    // before any toast is stored.
    DefineStatic(
        TOAST_CLASS, "makeText", {A, S, S},
        [makeText](const JavaArgs& a)
        {
            if (Str(a, 2) != "LENGTH_SHORT" && Str(a, 2) != "LENGTH_LONG")
                throw JavaCallError("java.lang.IllegalArgumentException: toast duration " + Quote(Str(a, 2)));
            return makeText(Str(a, 1), Str(a, 2) == "LENGTH_LONG" ? TOAST_LONG_SECONDS : TOAST_SHORT_SECONDS);
        });
}

} // namespace engine
