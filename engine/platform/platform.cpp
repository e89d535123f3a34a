#include "engine/platform/platform.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/ad_placeholder.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/desktop_attribution.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/desktop_trusted_clock.h"
#include "engine/platform/overlay_text.h"
#include "engine/platform/toast_overlay.h"
#include "engine/render/display.h"
#include "engine/render/screen.h"
#include "engine/sched/time.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine
{
namespace
{
/// The frame in which a full-screen ad or a banner took a press (-1: none yet).
std::int64_t s_pressTakenFrame = -1;
/// The frame in which the back key closed a full-screen ad (-1: none yet).
std::int64_t s_backTakenFrame = -1;
// A slot is null until it is set or first asked for, and again after Reset, so code that reads it
// directly has to check.
struct Registry
{
    std::unique_ptr<HostApplication> host;
    std::unique_ptr<AdNetwork> ads;
    std::unique_ptr<Attribution> attribution;
    std::unique_ptr<TrustedClock> clock;
};

Registry& R()
{
    // Made at the first call, so it does not depend on the order in which static objects are set
    // up.
    static Registry registry;
    return registry;
}

/// Owned by the engine it serves: its systems and overlay go when that engine goes.
class PlatformService final : public EngineService
{
public:
    /// Overlays of the platform go over everything the game draws (system windows).
    static constexpr int OVERLAY_ORDER = 1 << 20;

    explicit PlatformService(Engine& engine)
    {
        // After the input pump (Poll order -900), so a press this frame can reach an ad.
        engine.AddSystem(
            FramePhase::Poll, "platform",
            [this](float)
            {
                // AttachOverlay has to run before ForwardInput, which uses the display found there
                // for its size.
                Platform::Poll();
                AttachOverlay();
                ForwardInput();
            },
            100);
    }

    OverlayText& Text() { return _text; }

private:
    /// The display may come after the platform; the overlay joins it once it is there. The
    /// display is a service of the same engine, so it never outlives this one's use of it.
    void AttachOverlay()
    {
        Display* display = Display::Instance();
        // The comparison keeps the overlay from being added again each frame.
        if (!display || display == _display)
            return;
        _display = display;
        // The callback captures nothing; DrawOverlays finds the service and the back-ends when it
        // draws.
        display->AddOverlay(OVERLAY_ORDER, [](RenderContext& context) { Platform::DrawOverlays(context); });
    }

    /// Presses and the back key of this frame go to the ads on screen (positions are render
    /// pixels, so they need the display's size, or the screen's when nothing is drawn).
    void ForwardInput()
    {
        Input* input = Input::Instance();
        if (!input)
            return;
        const int width = _display ? _display->Width() : Screen::Width();
        const int height = _display ? _display->Height() : Screen::Height();
        for (const Pointer& pointer : input->Pointers())
            if (pointer.pressedThisFrame && Platform::HandlePress(pointer.position, width, height))
                s_pressTakenFrame = Time::FrameCount();
        if (input->BackReleased() && Platform::HandleBack())
            s_backTakenFrame = Time::FrameCount();
    }

    Display* _display = nullptr;
    OverlayText _text;
};

// Without an engine this does nothing; the next accessor call tries again.
void EnsureAttached()
{
    if (Engine* engine = Engine::Instance())
        Platform::AttachTo(*engine);
}

double ParseNumber(std::string_view flag, std::string_view value)
{
    double number = 0.0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value has to be used up, so "12h" is refused. "inf" parses as a number and is
    // caught by the isfinite test.
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(number))
        throw std::invalid_argument(std::string(flag) + ": \"" + std::string(value) + "\" is not a number");
    return number;
}
} // namespace

// A flag added here needs a branch in TakeOption as well, which throws for those it does not know.
bool PlatformOptions::IsOption(std::string_view flag)
{
    return flag == "--ads" || flag == "--attribution" || flag == "--attribution-delay" ||
           flag == "--clock-offset-hours";
}

// Each value is checked before it is stored, so a refused one leaves the options as they were.
void PlatformOptions::TakeOption(std::string_view flag, std::string_view value)
{
    if (flag == "--ads" || flag == "--attribution")
    {
        if (value.empty())
            throw std::invalid_argument(std::string(flag) + ": needs a file");
        (flag == "--ads" ? adsFile : attributionFile) = std::filesystem::path(value);
    }
    else if (flag == "--attribution-delay")
    {
        const double seconds = ParseNumber(flag, value);
        if (seconds < 0.0 || seconds > 3600.0)
            throw std::invalid_argument(std::string(flag) + ": seconds from 0 to 3600");
        attributionDelaySeconds = seconds;
    }
    else if (flag == "--clock-offset-hours")
    {
        const double hours = ParseNumber(flag, value);
        // The limit is 24 * 366 * 100 = 878400 hours, and exactly that much is still accepted.
        if (std::fabs(hours) > DesktopTrustedClock::MAX_OFFSET_HOURS)
            throw std::invalid_argument(std::string(flag) + ": at most a century either way");
        clockOffsetHours = hours;
    }
    else
        throw std::invalid_argument(std::string(flag) + ": not a platform option");
}

// The reference is good only until SetHost, InstallDesktop or Reset replaces or drops the host;
// the other accessors work alike.
HostApplication& Platform::Host()
{
    EnsureAttached();
    if (!R().host)
        R().host = std::make_unique<DesktopHostApplication>();
    return *R().host;
}

AdNetwork& Platform::Ads()
{
    EnsureAttached();
    if (!R().ads)
        R().ads = std::make_unique<DesktopAdNetwork>();
    return *R().ads;
}

Attribution& Platform::AttributionSdk()
{
    EnsureAttached();
    if (!R().attribution)
        R().attribution = std::make_unique<DesktopAttribution>();
    return *R().attribution;
}

// Does not attach to the engine, since the clock needs neither polling nor drawing. A default
// clock reads the wall clock when it is made, here at the first call.
TrustedClock& Platform::TrustedTime()
{
    if (!R().clock)
        R().clock = std::make_unique<DesktopTrustedClock>();
    return *R().clock;
}

// The old host is destroyed here. Passing null empties the slot, and the next Host() call makes a
// desktop default; the setters below behave the same way.
void Platform::SetHost(std::unique_ptr<HostApplication> host)
{
    R().host = std::move(host);
}
void Platform::SetAds(std::unique_ptr<AdNetwork> ads)
{
    R().ads = std::move(ads);
}
void Platform::SetAttributionSdk(std::unique_ptr<Attribution> attribution)
{
    R().attribution = std::move(attribution);
}
void Platform::SetTrustedTime(std::unique_ptr<TrustedClock> clock)
{
    R().clock = std::move(clock);
}

void Platform::InstallDesktop(const PlatformOptions& options)
{
    // Everything that can fail is read first, so a bad option changes nothing.
    AdSimulationSettings adSettings;
    if (options.adsFile)
        adSettings = AdSimulationSettings::FromFile(*options.adsFile);
    AttributionSettings attributionSettings{options.attributionFile, options.attributionDelaySeconds};
    if (options.attributionFile)
        if (auto error = DesktopAttribution::ConversionFileError(*options.attributionFile))
            throw std::runtime_error("attribution: " + *error);

    HostSettings hostSettings;
    hostSettings.dataDir = options.dataDir;
    hostSettings.screenWidth = options.screenWidth;
    hostSettings.screenHeight = options.screenHeight;
    hostSettings.openLinks = !options.headless;
    hostSettings.language = options.language;

    AdPlaceholder::SetLanguage(hostSettings.language);
    R().host = std::make_unique<DesktopHostApplication>(std::move(hostSettings));
    R().ads = std::make_unique<DesktopAdNetwork>(
        std::move(adSettings), options.seed, options.engineTime ? AdClock::EngineTime : AdClock::RealTime);
    R().attribution = std::make_unique<DesktopAttribution>(std::move(attributionSettings));
    if (options.engineTime)
    {
        // The wall clock at start (a whole second, as the engine's clocks take it), then the
        // engine's real time in place of the monotonic clock.
        using namespace std::chrono;
        DesktopTrustedClock::Sources sources{
            [] { return floor<seconds>(system_clock::now()); },
            []
            {
                return steady_clock::time_point(
                    duration_cast<steady_clock::duration>(duration<double>(Time::RealTime())));
            }};
        R().clock = std::make_unique<DesktopTrustedClock>(options.clockOffsetHours, std::move(sources));
    }
    else
        R().clock = std::make_unique<DesktopTrustedClock>(options.clockOffsetHours);
}

void Platform::Reset()
{
    AdPlaceholder::SetLanguage("en");
    R().ads.reset();
    R().attribution.reset();
    R().host.reset();
    R().clock.reset();
}

void Platform::AttachTo(Engine& engine)
{
    // The check makes repeated calls harmless, which matters because three of the accessors come
    // through here each time.
    if (!engine.GetService<PlatformService>())
        engine.AddService<PlatformService>(engine);
}

bool Platform::HandlePress(Vec2 position, int width, int height)
{
    // Reads the slot rather than calling Ads(), so a press never creates an ad network. The cast
    // gives null for an empty slot or another implementation, and the press then counts as not
    // taken.
    auto* ads = dynamic_cast<DesktopAdNetwork*>(R().ads.get());
    return ads && AdPlaceholder::HandlePress(*ads, position, width, height);
}

bool Platform::HandleBack()
{
    auto* ads = dynamic_cast<DesktopAdNetwork*>(R().ads.get());
    return ads && AdPlaceholder::HandleBack(*ads);
}

bool Platform::TookPressThisFrame()
{
    return s_pressTakenFrame == Time::FrameCount();
}

void Platform::SetOverlayLanguage(std::string_view code)
{
    AdPlaceholder::SetLanguage(code);
}

bool Platform::TookBackThisFrame()
{
    return s_backTakenFrame == Time::FrameCount();
}

bool Platform::IsShowingFullScreenAd()
{
    auto* ads = dynamic_cast<DesktopAdNetwork*>(R().ads.get());
    return ads && ads->Showing().has_value();
}

void Platform::DrawOverlays(RenderContext& context)
{
    Engine* engine = Engine::Instance();
    // The service owns the rendered texts, so without an engine or an attached service nothing is
    // drawn.
    PlatformService* service = engine ? engine->GetService<PlatformService>() : nullptr;
    if (!service)
        return;
    if (auto* ads = dynamic_cast<DesktopAdNetwork*>(R().ads.get()))
        AdPlaceholder::Draw(context, service->Text(), *ads, Time::RealTime());
    // Toasts are drawn after the ads and so lie on top of them.
    if (auto* host = dynamic_cast<DesktopHostApplication*>(R().host.get()))
        ToastOverlay::Draw(context, service->Text(), *host);
}

// Empty slots are skipped rather than filled: going through the accessors would create the default
// back-ends on the first frame.
void Platform::Poll()
{
    if (R().host)
        R().host->Poll();
    if (R().attribution)
        R().attribution->Poll();
    if (R().ads)
        R().ads->Poll();
}

} // namespace engine
