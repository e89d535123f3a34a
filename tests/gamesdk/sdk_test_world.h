/** @file
 * The SDK's test world: a data folder, a running development statistics server on 127.0.0.1
 * as the real peer, an SDK configuration file pointing at it, and the game's services started
 * by the game's one boot without a scene (stored settings, desktop platform stand-ins, an
 * engine whose frames the test steps by hand).
 *
 * `Restart` ends the app run (the engine goes, the stored settings are closed) and starts a
 * new one on the same data folder and server, as a relaunch of the app does. Frames are
 * stepped with `Frames`; each one waits (bounded) for the report queue's file worker to be
 * done with what the frame handed it, and for network activity of posts in flight, so a
 * frame's outcome does not depend on the machine's speed.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/host_application.h"
#include "gamesdk/game_sdk_manager.h"
#include "tests/support/stats_peer.h"
#include "tests/support/test_support.h"
#include "tools/statsd/stats_server.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game
{
class GameBoot;
}

namespace sdk_test
{

struct WorldSettings
{
    bool encrypt = false;
    std::string desKey = "k3lv4r0!";
    /// The key the server decrypts with (normally the same).
    std::optional<std::string> serverDesKey;
    std::string abAccessKey = "ab-access-key";
    std::string abDesKey = "abdeskey";
    // Empty texts below mean "none". They are plain strings: GCC 12 at -O3 reports a false
    // "may be used uninitialized" when a test assigns to an optional string member.
    std::string sdkAbAccessKey; ///< what the SDK signs with; empty: the same as the server's
    std::string sdkAbDesKey;    ///< the SDK's A/B answer key; empty: the same as the server's
    std::string versionName = "1.2.3";
    /// The install's conversion data file content; none: organic.
    std::optional<std::string> conversionData;
    double attributionDelaySeconds = 0.5;
    /// The A/B server's answer (a JSON object text); empty: its built-in plan.
    std::string abPlan;
    /// Whether the SDK asks the host (the Android path, against the desktop stand-in); none:
    /// as the SDK does by itself in this build.
    std::optional<bool> hostBridge = true;
    bool showUnencrypted = false;
    int multipleDataLimit = 3;
};

/// Settings with encryption on or off, the rest as default.
inline WorldSettings Encrypted(bool encrypt)
{
    WorldSettings settings;
    settings.encrypt = encrypt;
    return settings;
}

class SdkWorld
{
public:
    static constexpr const char* PROJECT = testing_support::StatsPeer::PROJECT;
    static constexpr const char* TOKEN = testing_support::StatsPeer::TOKEN;

    explicit SdkWorld(WorldSettings settings = {});
    ~SdkWorld();
    SdkWorld(const SdkWorld&) = delete;
    SdkWorld& operator=(const SdkWorld&) = delete;

    /// Starts an app run: stored settings, platform stand-ins, a fresh engine (no SDK yet);
    /// the device clock shifted by `clockOffsetHours` (the app's --clock-offset-hours).
    void StartRun(double clockOffsetHours = 0.0);
    /// Ends the run: the engine and every scene object go, stored settings are committed.
    void EndRun();
    void Restart()
    {
        EndRun();
        StartRun();
    }

    /// The SDK of this run, created on first use as the game does. At its creation the test
    /// waits (bounded) for the queue file to be read, so the first frame takes it over.
    GameSdk::GameSdkManager& Sdk();
    GameSdk::PostScheduler& Queue();

    /// Steps `count` frames of 1/60 s, each followed by the waits described above.
    void Frames(int count);
    /// Steps frames until `done` holds; false after `maxFrames`.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 1200);
    /// Steps frames until the server has stored `count` reports.
    bool UntilStored(std::size_t count, int maxFrames = 1200);

    statsd::StatsServer& Server() { return _peer.Server(); }
    std::vector<statsd::StoredReport> Stored() const { return _peer.Server().Store().List(); }
    /// The stored reports' bodies parsed.
    std::vector<GameSdk::Json> StoredJson() const;

    const std::filesystem::path& DataDir() const { return _dataDir.Path(); }
    std::filesystem::path QueueFile() const;
    /// The queue file's lines (without their line feeds).
    std::vector<std::string> QueueLines() const;
    void WriteQueueFile(const std::string& text) const;
    const std::filesystem::path& ConfigFile() const { return _peer.ConfigFile(); }
    /// Rewrites the SDK configuration with one member changed (applies at the next run).
    void SetConfigValue(const std::string& key, const GameSdk::Json& value);
    const WorldSettings& Settings() const { return _settings; }
    /// The conversion data of the next runs (none: organic).
    void SetConversionData(std::optional<std::string> data) { _settings.conversionData = std::move(data); }
    std::string ServerUrl() const { return _peer.ServerUrl(); }

private:
    WorldSettings _settings;
    testing_support::TempDir _dataDir;
    testing_support::StatsPeer _peer;
    std::unique_ptr<game::GameBoot> _boot;
};

/// The desktop host, except that the advertising id is answered only when the test says so.
class SlowAdIdHost final : public engine::HostApplication
{
public:
    explicit SlowAdIdHost(engine::HostSettings settings) : _inner(std::move(settings)) {}

    const engine::DeviceInfo& Device() const override { return _inner.Device(); }
    const engine::AppInfo& App() const override { return _inner.App(); }
    std::string InternalStorage() const override { return _inner.InternalStorage(); }
    bool IsNetworkReachable() const override { return _inner.IsNetworkReachable(); }
    bool OpenUrl(std::string_view url) override { return _inner.OpenUrl(url); }
    bool SendMail(std::string_view a, std::string_view s, std::string_view b) override
    {
        return _inner.SendMail(a, s, b);
    }
    bool SetClipboardText(std::string text) override { return _inner.SetClipboardText(std::move(text)); }
    std::string ClipboardText() const override { return _inner.ClipboardText(); }
    void ShowToast(std::string text, double seconds) override { _inner.ShowToast(std::move(text), seconds); }
    void Vibrate(std::int64_t ms) override { _inner.Vibrate(ms); }
    void OpenStorePage() override { _inner.OpenStorePage(); }
    void SendMessageToObject(std::string o, std::string m, std::string a) override
    {
        _inner.SendMessageToObject(std::move(o), std::move(m), std::move(a));
    }
    engine::JavaValue CallStatic(std::string_view cls, std::string_view method,
                                 const engine::JavaArgs& args) override
    {
        if (method == engine::HostApplication::ADVERTISING_ID_METHOD)
        {
            ++adIdRequests;
            return {};
        }
        return _inner.CallStatic(cls, method, args);
    }
    engine::JavaValue Call(const engine::JavaObject& t, std::string_view m,
                           const engine::JavaArgs& a) override
    {
        return _inner.Call(t, m, a);
    }
    engine::JavaValue GetStaticField(std::string_view c, std::string_view f) override
    {
        return _inner.GetStaticField(c, f);
    }
    void Poll() override { _inner.Poll(); }

    /// The host's late answer, as a message to the SDK's object.
    void Answer(const std::string& id)
    {
        _inner.SendMessageToObject(GameSdk::GameSdkManagerBase::ObjectName, "OnGoogleAdId", id);
    }

    int adIdRequests = 0;

private:
    engine::DesktopHostApplication _inner;
};

class SdkWorld;
/// Installs a `SlowAdIdHost` as the host of the running world (before the SDK starts).
SlowAdIdHost& InstallSlowHost(SdkWorld& world);

/// A loopback port that nothing listens on.
int ClosedLoopbackPort();

/// The object members in order.
std::vector<std::string> Keys(const GameSdk::Json& object);

} // namespace sdk_test
