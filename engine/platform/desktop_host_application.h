/** @file
 * `DesktopHostApplication`: the host application on a desktop. Device facts come from the
 * machine (read on first use), links and mails open in the desktop's own programs, text goes
 * on the system clipboard when a video subsystem is up, toasts show in the game window, and
 * what a desktop cannot do (vibrate, open a store page) is recorded in the engine log. The
 * Java calls are answered by `DesktopJavaBridge`.
 */
#pragma once

#include "engine/platform/host_application.h"
#include "engine/platform/object_messages.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine
{

class DesktopJavaBridge;

struct HostSettings
{
    AppInfo app = DefaultApp();
    /// The data folder (install id, internal storage); empty: `AppPaths::PersistentDataPath()`.
    std::filesystem::path dataDir;
    /// Where saved pictures go; empty: "$HOME/Pictures/Kelvaro" (none without a home).
    std::filesystem::path galleryDir;
    /// The game's screen in pixels when no display runs (a display's render size wins).
    int screenWidth = 1080;
    int screenHeight = 1920;
    /// Off in headless runs and tests: links are checked and logged, not opened.
    bool openLinks = true;
    /// Opens a checked link; `SDL_OpenURL` when empty. True when something took the link.
    std::function<bool(const std::string& url)> urlOpener;
    /// The device's language as a locale name ("th", "pt_BR"); empty: the machine's locale.
    std::string language;
    /// Answers whether the device is online (tests of offline play); empty: a network
    /// interface other than loopback is up.
    std::function<bool()> networkReachable;
    /// Another platform's vibrator (the browser's); empty: none, the request is logged.
    std::function<void(std::int64_t milliseconds)> vibrator;
    /// Another platform's clipboard (the browser's); empty: SDL's. True when it took the text.
    std::function<bool(const std::string& text)> clipboardWriter;
    /// Another platform's share sheet (the browser's): a picture file and a title; true when
    /// it took them. Empty: the desktop has none, the request is recorded.
    std::function<bool(const std::string& picture, const std::string& title)> sharer;

    /// The package id and version this build carries.
    static AppInfo DefaultApp();
};

class DesktopHostApplication final : public HostApplication
{
public:
    struct Toast
    {
        std::string text;
        double untilRealTime; ///< `Time::RealTime()` at which it goes away
    };

    explicit DesktopHostApplication(HostSettings settings = {});
    ~DesktopHostApplication() override;

    const DeviceInfo& Device() const override;
    const AppInfo& App() const override { return _settings.app; }
    std::string InternalStorage() const override;
    bool IsNetworkReachable() const override;

    bool OpenUrl(std::string_view url) override;
    bool SendMail(std::string_view address, std::string_view subject, std::string_view body) override;
    bool SetClipboardText(std::string text) override;
    std::string ClipboardText() const override;
    void ShowToast(std::string text, double seconds = 2.0) override;
    void Vibrate(std::int64_t milliseconds) override;
    void OpenStorePage() override;
    /// Shares a picture through the settings' share sheet; false when there is none.
    bool ShareImage(const std::string& picture, const std::string& title) override;

    void SendMessageToObject(std::string objectName, std::string method, std::string argument) override;

    JavaValue CallStatic(std::string_view className, std::string_view method, const JavaArgs& args) override;
    JavaValue Call(const JavaObject& target, std::string_view method, const JavaArgs& args) override;
    JavaValue GetStaticField(std::string_view className, std::string_view field) override;

    void Poll() override;

    /// Toasts on screen now, oldest first (drawn by the toast overlay).
    const std::vector<Toast>& Toasts() const { return _toasts; }
    std::size_t PendingMessageCount() const { return _messages.PendingCount(); }
    const HostSettings& Settings() const { return _settings; }
    /// Sets the screen size reported while no display runs.
    void SetScreenSize(int width, int height);

    /// Whether `url` may be handed to the system: http, https or mailto, with no spaces or
    /// control characters. Anything else (file:, custom schemes) could start a program.
    static bool IsOpenableUrl(std::string_view url);
    /// "mailto:" link with the subject and body percent-encoded (RFC 6068).
    static std::string MailtoUrl(std::string_view address, std::string_view subject, std::string_view body);

private:
    std::filesystem::path DataDir() const;

    HostSettings _settings;
    mutable std::optional<DeviceInfo> _device;
    std::string _clipboard;
    std::vector<Toast> _toasts;
    ObjectMessages _messages;
    std::unique_ptr<DesktopJavaBridge> _bridge;
};

} // namespace engine
