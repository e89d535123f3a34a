/*
 * Plays the phone's host application on a desktop: device facts, links, mail, clipboard, toasts,
 * vibration, sharing and messages to named objects. Functions in the settings, where given,
 * replace the platform's own, and the constructor fills in a default link opener and gallery
 * folder. SendMail builds a link and goes through OpenUrl, so both pass the same check. Java-style
 * calls are handed to the bridge made in the constructor. Toasts and object messages are queued;
 * Poll has to be called regularly to expire the former and deliver the latter.
 */
#include "engine/platform/desktop_host_application.h"

#include "engine/core/debug_log.h"
#include "engine/platform/desktop_java_bridge.h"
#include "engine/render/display.h"
#include "engine/resources/resources.h"
#include "engine/sched/time.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>

#ifndef KELVARO_VERSION
#define KELVARO_VERSION "0.0.0"
#endif

namespace engine
{
namespace
{
namespace fs = std::filesystem;

/// The dotted name as one number, each part worth a thousand times the next (1.2.3: 1002003).
int VersionCode(std::string_view name)
{
    int code = 0;
    std::size_t start = 0;
    // The bound includes the end, so a trailing dot adds an empty part worth 0: "1.2." gives
    // 1002000 while "1.2" gives 1002. Compare numbers only between names with the same count of
    // parts.
    while (start <= name.size())
    {
        const auto dot = name.find('.', start);
        const std::string_view part =
            name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
        int value = 0;
        // Characters other than digits are skipped, so "3b2" reads as 32. Digits stop counting
        // once the part has reached 1000, which keeps it at 9999 or less.
        for (char c : part)
            value = c >= '0' && c <= '9' && value < 1000 ? value * 10 + (c - '0') : value;
        code = code * 1000 + value;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return code;
}

fs::path DefaultGalleryDir()
{
    // Without a home folder the result is empty, and the gallery setting then stays empty.
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    return fs::path(home) / "Pictures" / "Kelvaro";
}

bool SdlOpenUrl(const std::string& url)
{
    // SDL hands the link to the desktop's opener as one argument of its own (no shell).
    if (SDL_OpenURL(url.c_str()) == 0)
        return true;
    DebugLog::LogError(std::string("host: cannot open a link: ") + SDL_GetError());
    return false;
}

void AppendPercentEncoded(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    // Taking the bytes as unsigned keeps both table indexes within 0 to 15: 0xE9 gives 14 and 9,
    // hence "%E9". A plain char could be negative here.
    for (unsigned char c : text)
    {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
}
} // namespace

AppInfo HostSettings::DefaultApp()
{
    return {"com.kelvaro.game", KELVARO_VERSION, VersionCode(KELVARO_VERSION)};
}

DesktopHostApplication::DesktopHostApplication(HostSettings settings) : _settings(std::move(settings))
{
    if (_settings.galleryDir.empty())
        _settings.galleryDir = DefaultGalleryDir();
    // With this default, OpenUrl can call the opener without testing it.
    if (!_settings.urlOpener)
        _settings.urlOpener = SdlOpenUrl;
    _bridge = std::make_unique<DesktopJavaBridge>(*this, _settings.galleryDir);
}

DesktopHostApplication::~DesktopHostApplication() = default;

fs::path DesktopHostApplication::DataDir() const
{
    return _settings.dataDir.empty() ? AppPaths::PersistentDataPath() : _settings.dataDir;
}

const DeviceInfo& DesktopHostApplication::Device() const
{
    // Machine facts and the language override are read once and kept; the screen size below is
    // refreshed on each call. Callers get a reference to the kept object, so a size seen through
    // it changes with later calls.
    if (!_device)
    {
        _device = DeviceInfo::FromMachine(DataDir());
        if (!_settings.language.empty())
        {
            const LocaleParts locale = LocaleParts::FromName(_settings.language);
            _device->language = locale.language;
            _device->country = locale.country;
        }
    }
    // The game's screen is the render target while a display runs, else the settings' size.
    if (const Display* display = Display::Instance())
    {
        _device->screenWidth = display->Width();
        _device->screenHeight = display->Height();
    }
    else
    {
        _device->screenWidth = _settings.screenWidth;
        _device->screenHeight = _settings.screenHeight;
    }
    return *_device;
}

void DesktopHostApplication::SetScreenSize(int width, int height)
{
    _settings.screenWidth = width;
    _settings.screenHeight = height;
}

std::string DesktopHostApplication::InternalStorage() const
{
    return DataDir().string();
}

bool DesktopHostApplication::IsNetworkReachable() const
{
    return _settings.networkReachable ? _settings.networkReachable() : IsNetworkInterfaceUp();
}

bool DesktopHostApplication::IsOpenableUrl(std::string_view url)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view rest = url.substr(colon + 1);
    // More than two characters are required, so a bare "//" with nothing after it is refused.
    const bool web = (scheme == "http" || scheme == "https") && rest.size() > 2 && rest.substr(0, 2) == "//";
    const bool mail = scheme == "mailto" && !rest.empty();
    if (!web && !mail)
        return false;
    return std::none_of(url.begin(), url.end(),
                        [](char c)
                        {
                            // Through the unsigned cast, bytes of 0x80 and above pass; as negative
                            // chars they would fall under 0x20 and links holding UTF-8 would be
                            // refused.
                            const auto u = static_cast<unsigned char>(c);
                            return u <= 0x20 || u == 0x7F;
                        });
}

bool DesktopHostApplication::OpenUrl(std::string_view url)
{
    if (!IsOpenableUrl(url))
    {
        DebugLog::LogError("host: refused to open \"" + std::string(url.substr(0, 200)) +
                           "\": only http, https and mailto links without spaces are opened");
        return false;
    }
    // Tested after the link's form, so a bad link is reported as refused even while links are off.
    if (!_settings.openLinks)
    {
        DebugLog::Log("host: link not opened (links are off in this run): " + std::string(url));
        return false;
    }
    DebugLog::Log("host: opening " + std::string(url));
    return _settings.urlOpener(std::string(url));
}

std::string DesktopHostApplication::MailtoUrl(std::string_view address, std::string_view subject,
                                              std::string_view body)
{
    std::string url = "mailto:";
    // The address is encoded too (but for its "@"), so it cannot add fields of its own.
    const auto at = address.rfind('@');
    // The last "@" is the one kept, and an earlier one becomes "%40". Encoding also turns spaces
    // and line breaks in the subject or body into "%20" and "%0A", which lets the result pass
    // IsOpenableUrl.
    if (at == std::string_view::npos)
        AppendPercentEncoded(url, address);
    else
    {
        AppendPercentEncoded(url, address.substr(0, at));
        url += '@';
        AppendPercentEncoded(url, address.substr(at + 1));
    }
    url += "?subject=";
    AppendPercentEncoded(url, subject);
    url += "&body=";
    AppendPercentEncoded(url, body);
    return url;
}

bool DesktopHostApplication::SendMail(std::string_view address, std::string_view subject,
                                      std::string_view body)
{
    // IsOpenableUrl would let this through, because the subject and body fields alone make the
    // part after "mailto:" non-empty.
    if (address.empty())
    {
        DebugLog::LogError("host: a mail without an address is not sent");
        return false;
    }
    return OpenUrl(MailtoUrl(address, subject, body));
}

bool DesktopHostApplication::SetClipboardText(std::string text)
{
    // Kept before trying any clipboard, so ClipboardText can fall back on it even when this
    // returns false.
    _clipboard = std::move(text);
    if (_settings.clipboardWriter)
        return _settings.clipboardWriter(_clipboard);
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        DebugLog::LogWarning(
            "host: no clipboard without a video subsystem; the text is kept in this run only");
        return false;
    }
    if (SDL_SetClipboardText(_clipboard.c_str()) != 0)
    {
        DebugLog::LogError(std::string("host: the clipboard refused the text: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string DesktopHostApplication::ClipboardText() const
{
    // The system clipboard comes first, as another program may have changed it since.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText())
    {
        // SDL hands over memory that the caller must release with SDL_free, so the text is copied
        // out first.
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }
    return _clipboard;
}

void DesktopHostApplication::ShowToast(std::string text, double seconds)
{
    DebugLog::Log("host: toast \"" + text + "\"");
    // Shown at 10.0 for 2.5 s, a toast ends at 12.5. A negative length counts as 0, and the next
    // Poll removes it.
    _toasts.push_back({std::move(text), Time::RealTime() + std::max(seconds, 0.0)});
}

void DesktopHostApplication::Vibrate(std::int64_t milliseconds)
{
    if (_settings.vibrator)
    {
        DebugLog::Log("host: vibration of " + std::to_string(milliseconds) + " ms");
        _settings.vibrator(milliseconds);
        return;
    }
    DebugLog::Log("host: vibration of " + std::to_string(milliseconds) +
                  " ms not felt: the desktop has no vibrator");
}

bool DesktopHostApplication::ShareImage(const std::string& picture, const std::string& title)
{
    if (!_settings.sharer)
        return false;
    DebugLog::Log("host: sharing " + picture);
    return _settings.sharer(picture, title);
}

void DesktopHostApplication::OpenStorePage()
{
    DebugLog::Log("host: store page not opened: the desktop has no app store for this game");
}

void DesktopHostApplication::SendMessageToObject(std::string objectName, std::string method,
                                                 std::string argument)
{
    // Queued for Poll, so the receiver does not run inside the sender's call.
    _messages.Post(std::move(objectName), std::move(method), std::move(argument));
}

JavaValue DesktopHostApplication::CallStatic(std::string_view className, std::string_view method,
                                             const JavaArgs& args)
{
    return _bridge->CallStatic(className, method, args);
}

JavaValue DesktopHostApplication::Call(const JavaObject& target, std::string_view method,
                                       const JavaArgs& args)
{
    return _bridge->Call(target, method, args);
}

JavaValue DesktopHostApplication::GetStaticField(std::string_view className, std::string_view field)
{
    return _bridge->GetStaticField(className, field);
}

void DesktopHostApplication::Poll()
{
    // One reading of the clock judges all toasts alike; one ending exactly now goes.
    const double now = Time::RealTime();
    std::erase_if(_toasts, [now](const Toast& t) { return t.untilRealTime <= now; });
    _messages.Deliver();
}

} // namespace engine
