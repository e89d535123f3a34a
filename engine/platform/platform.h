/** @file
 * `Platform`: where the game finds the phone's stand-ins: the host application, the ad
 * network, the install-attribution SDK and the trusted clock. Each is reached through its
 * interface; the desktop build installs the desktop implementations at start-up
 * (`InstallDesktop`, from the command line's options), tests install their own (`Set...`).
 * Asking for one that nobody installed makes the desktop one with default settings.
 *
 * The stand-ins are process-wide and hold no scene object: they name the objects they talk
 * to. While an engine runs, it polls them once per frame (Poll phase) and draws their
 * overlays (Render phase); the first use of any of them attaches that to the running engine.
 * Everything here is main-thread only.
 */
#pragma once

#include "engine/core/math_types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace engine
{

class Engine;
class HostApplication;
class AdNetwork;
class Attribution;
class TrustedClock;
class RenderContext;

/// The command line's platform options and the run's facts they depend on.
struct PlatformOptions
{
    /// `--ads FILE`: the simulated ad network's settings (JSON); none: the defaults.
    std::optional<std::filesystem::path> adsFile;
    /// `--attribution FILE`: the install's conversion data (a JSON object); none: organic.
    std::optional<std::filesystem::path> attributionFile;
    /// `--attribution-delay S`: real seconds before the conversion data arrives.
    double attributionDelaySeconds = 1.5;
    /// `--clock-offset-hours H`: shifts the trusted clock (tests of day changes).
    double clockOffsetHours = 0.0;

    // Facts of the run, set by the app from its other options.
    std::optional<std::uint32_t> seed; ///< `--seed`
    bool headless = false;             ///< `--headless`: no links are opened
    int screenWidth = 1080;            ///< `--size`
    int screenHeight = 1920;
    std::filesystem::path dataDir; ///< `--data-dir`; empty: the app's data folder
    std::string language;          ///< `--lang`: the device's language; empty: the machine's locale
    /// `--fixed-dt`: the ad network's latencies and the trusted clock run on engine time, so
    /// a seeded run repeats itself on a busy machine too.
    bool engineTime = false;

    /// True for the options read by `TakeOption` (each takes one value).
    static bool IsOption(std::string_view flag);
    /// Reads one option and its value. Throws std::invalid_argument with a message naming
    /// the option for a value that is not valid ("--clock-offset-hours: not a number").
    void TakeOption(std::string_view flag, std::string_view value);
};

class Platform
{
public:
    static HostApplication& Host();
    static AdNetwork& Ads();
    static Attribution& AttributionSdk();
    static TrustedClock& TrustedTime();

    /// Replaces one stand-in (tests, another back-end); null goes back to the default.
    static void SetHost(std::unique_ptr<HostApplication> host);
    static void SetAds(std::unique_ptr<AdNetwork> ads);
    static void SetAttributionSdk(std::unique_ptr<Attribution> attribution);
    static void SetTrustedTime(std::unique_ptr<TrustedClock> clock);

    /// Installs the desktop stand-ins for `options`. Throws std::runtime_error with a clear
    /// message when a named file cannot be read or holds bad settings; nothing is replaced then.
    static void InstallDesktop(const PlatformOptions& options);
    /// Drops every stand-in (the next use makes default ones).
    static void Reset();

    /// Makes `engine` poll the stand-ins and draw their overlays each frame (once per engine).
    static void AttachTo(Engine& engine);
    /// What the engine's Poll phase runs: messages, attribution, ad events.
    static void Poll();

    /// A press at `position` (render pixels, bottom-left): true when it belonged to an ad on
    /// screen (its close button, the ad itself, a banner) and the game must not see it.
    static bool HandlePress(Vec2 position, int width, int height);
    /// The back key: true when it closed a full-screen ad.
    static bool HandleBack();
    /// True while a full-screen ad covers the game (its input goes to the ad).
    static bool IsShowingFullScreenAd();
    /// A full-screen ad (or a banner) took a press in this frame: the game must not see it.
    static bool TookPressThisFrame();
    /// The back key closed a full-screen ad in this frame: the game must not see it.
    static bool TookBackThisFrame();
    /// The language of the stand-ins' own words (the simulated ad's texts), as a language code
    /// ("de", "pt_BR"); the device's language until the game says otherwise.
    static void SetOverlayLanguage(std::string_view code);
    /// Draws the stand-ins' overlays: banners, a full-screen ad, toasts (the Render phase).
    static void DrawOverlays(RenderContext& context);
};

} // namespace engine
