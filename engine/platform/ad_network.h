/** @file
 * `AdNetwork`: the ad mediation SDK. The game gives it its key and starts it, creates a
 * banner at the bottom centre, loads, checks and shows interstitials and rewarded videos,
 * and hears of each ad's fate through events: loaded, load failed (with a code), displayed,
 * hidden (closed), clicked, reward received and failed to display (with a code).
 *
 * Like the phone's SDK, the network raises its events on a thread of its own. They reach the
 * listeners on the main thread, in the order raised, when `Poll` runs once per frame; state
 * that the game reads (`IsInitialized`, `Is...Ready`) changes at that moment too.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace engine
{

enum class AdFormat
{
    Banner,
    Interstitial,
    Rewarded,
};

enum class AdEventType
{
    Loaded,
    LoadFailed,
    Displayed,
    Hidden,
    Clicked,
    RewardReceived,
    FailedToDisplay,
};

enum class BannerPosition
{
    BottomCenter,
    TopCenter,
};

/// Error codes of load and display failures.
namespace AdError
{
/// The network had no ad to give.
constexpr int NO_FILL = 204;
/// The SDK has not finished initialising (or has no key).
constexpr int NOT_INITIALIZED = -5601;
/// The ad unit id is empty.
constexpr int INVALID_AD_UNIT = -5603;
/// Show without a loaded ad.
constexpr int AD_NOT_READY = -24;
/// Show while another full-screen ad is on screen.
constexpr int ALREADY_SHOWING = -23;
/// The ad could not be put on screen.
constexpr int DISPLAY_FAILED = -5201;
} // namespace AdError

struct AdReward
{
    std::string label;
    int amount = 0;
};

struct AdEvent
{
    AdEventType type = AdEventType::Loaded;
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    /// Load and display failures: the reason (`AdError`, or a code of the network's).
    int errorCode = 0;
    /// Reward received: what the video earned.
    AdReward reward;
    /// The thread that raised the event (the network's own).
    std::thread::id raisedOn;
};

const char* ToString(AdFormat format);
const char* ToString(AdEventType type);

class AdNetwork
{
public:
    using Listener = std::function<void(const AdEvent&)>;

    virtual ~AdNetwork() = default;

    // --- Key and initialisation ---
    virtual void SetSdkKey(std::string key) = 0;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;

    // --- Banner ---
    virtual void CreateBanner(std::string adUnitId, BannerPosition position) = 0;
    virtual void ShowBanner(std::string_view adUnitId) = 0;
    virtual void HideBanner(std::string_view adUnitId) = 0;

    // --- Interstitial ---
    virtual void LoadInterstitial(std::string adUnitId) = 0;
    virtual bool IsInterstitialReady(std::string_view adUnitId) const = 0;
    virtual void ShowInterstitial(std::string adUnitId) = 0;

    // --- Rewarded video ---
    virtual void LoadRewarded(std::string adUnitId) = 0;
    virtual bool IsRewardedReady(std::string_view adUnitId) const = 0;
    virtual void ShowRewarded(std::string adUnitId) = 0;

    // --- Events ---
    /// Adds a listener for every event; returns an id for `RemoveListener`.
    virtual int AddListener(Listener listener) = 0;
    virtual void RemoveListener(int id) = 0;

    /// Main thread, once per frame: hands the raised events to the listeners.
    virtual void Poll() {}
};

} // namespace engine
