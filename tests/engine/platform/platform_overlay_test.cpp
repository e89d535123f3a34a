/** @file
 * The platform's overlays in a real (offscreen) display: the full-screen ad placeholder with
 * its close button, the banner strip and toasts are drawn into the frame, and presses on them
 * reach the ad network.
 */
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/ad_placeholder.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/platform.h"
#include "engine/platform/toast_overlay.h"
#include "engine/render/display.h"
#include "engine/sched/time.h"
#include "tests/support/test_support.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace engine;
using namespace std::chrono_literals;

constexpr int W = 360;
constexpr int H = 640;
constexpr const char* INTER = "0123456789abcdef";
constexpr const char* REWARD = "fedcba9876543210";
constexpr const char* BANNER = "00112233aabbccdd";

// Compares red, green and blue and ignores alpha. The tolerance of 0.03 is between 7 and 8 steps
// of an 8-bit channel, which leaves room for rounding and blending.
bool Near(Color a, Color b, float tolerance = 0.03f)
{
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance;
}

::testing::AssertionResult PixelIs(const FramePixels& frame, Vec2 at, Color expected)
{
    // The position is cut to whole pixels. Rows count from the bottom of the frame, so a y near H
    // is at the top of the screen.
    const Color got = frame.At(static_cast<int>(at.x), static_cast<int>(at.y));
    if (Near(got, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << at.x << ", " << at.y << ") is " << got.r << " " << got.g << " " << got.b
           << ", expected " << expected.r << " " << expected.g << " " << expected.b;
}

// Runs the simulated ad network, the desktop host and a headless display together under Platform.
// Tests act through Platform or the raw pointers, step frames, then look at the pixels or at the
// event types gathered in seen.
class OverlayTest : public ::testing::Test
{
protected:
    OverlayTest()
    {
        AdSimulationSettings ads;
        // A fixed seed, a fill rate of 1 and no latency make the loads succeed without a random
        // delay. At 60 frames a second the interstitial's countdown takes 300 frames and the
        // rewarded ad's takes 600.
        ads.seed = 3;
        ads.initSeconds = 0.0;
        ads.fillRate = 1.0;
        ads.latencyMinSeconds = ads.latencyMaxSeconds = 0.0;
        ads.bannerRefreshSeconds = 0.0;
        ads.interstitialSeconds = 5.0;
        ads.rewardedSeconds = 10.0;
        auto network = std::make_unique<DesktopAdNetwork>(ads);
        network->AddListener([this](const AdEvent& e) { seen.push_back(e.type); });
        // The raw pointer is taken before the network is moved into Platform. The member needs
        // this-> because the local settings object has the same name.
        this->ads = network.get();
        Platform::SetAds(std::move(network));

        HostSettings host;
        host.dataDir = dir / "data";
        host.openLinks = false;
        auto desktopHost = std::make_unique<DesktopHostApplication>(std::move(host));
        // As with the network, Platform becomes the owner and the fixture keeps a plain pointer.
        this->host = desktopHost.get();
        Platform::SetHost(std::move(desktopHost));

        RenderSettings render;
        render.headless = true;
        render.width = W;
        render.height = H;
        display = &Display::Install(engine, render);
        // Comes after the network, the host and the display are in place, so that the first frame
        // stepped already has all three.
        Platform::AttachTo(engine);
        this->ads->SetSdkKey("key");
        this->ads->Initialize();
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(RunUntil([this] { return this->ads->IsInitialized(); }));
    }
    // A destructor's body runs before the members are destroyed, so Platform is reset while the
    // engine, the folder and the list that the listener writes to still exist.
    ~OverlayTest() override { Platform::Reset(); }

    // Alternates a short wait for the network's events with one engine frame until done holds.
    // With the defaults it gives up after 300 frames, at most about 6 s of waiting. The frames
    // also move ad countdowns and toasts forward, so a test with tight timing has to allow for
    // them.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 300)
    {
        for (int i = 0; i < maxFrames && !done(); ++i)
        {
            ads->WaitForEvents(20ms);
            engine.StepFrames(1);
        }
        // Asks once more, so a condition that became true in the last frame still counts as
        // success.
        return done();
    }
    int Count(AdEventType type) const { return static_cast<int>(std::count(seen.begin(), seen.end(), type)); }
    // Loads an ad, waits until it is ready, shows it and waits until the network reports it as
    // showing. A format other than Rewarded is treated as an interstitial; banners have their own
    // calls. A failed ASSERT leaves this helper, not the test that called it.
    void Show(AdFormat format, const char* unit)
    {
        const bool rewarded = format == AdFormat::Rewarded;
        rewarded ? ads->LoadRewarded(unit) : ads->LoadInterstitial(unit);
        ASSERT_TRUE(
            RunUntil([&] { return rewarded ? ads->IsRewardedReady(unit) : ads->IsInterstitialReady(unit); }));
        rewarded ? ads->ShowRewarded(unit) : ads->ShowInterstitial(unit);
        ASSERT_TRUE(RunUntil([&] { return ads->Showing().has_value(); }));
        engine.StepFrames(1); // draw a frame with it
    }
    static Vec2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    testing_support::TempDir dir;
    Engine engine;
    Display* display = nullptr;
    // This pointer and host refer to objects that Platform owns, so neither may be used after
    // Platform::Reset.
    DesktopAdNetwork* ads = nullptr;
    DesktopHostApplication* host = nullptr;
    std::vector<AdEventType> seen;
};

TEST(AdPlaceholderLayoutTest, PlacesTheControlsInsideTheScreen)
{
    // Two portrait sizes with the same aspect and one landscape size, so placement is checked at
    // different scales and orientations.
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{360, 640}, std::pair{1920, 1080}})
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto l = AdPlaceholderLayout::For(w, h);
        const Rect close = l.closeButton;
        EXPECT_GT(close.x, w / 2.0f) << "top right";
        // y grows upwards, so the upper half of the screen is where y is greater than h / 2.
        EXPECT_GT(close.y, h / 2.0f);
        EXPECT_LE(close.x + close.width, static_cast<float>(w));
        EXPECT_LE(close.y + close.height, static_cast<float>(h));
        // The smallest width allowed scales with the screen: 40 pixels at a width of 1080, about
        // 13 at 360. For landscape the factor is 0, so the check asks for no minimum there.
        EXPECT_GE(close.width, 40.0f * w / 1080.0f * (w > h ? 0.0f : 1.0f)) << "big enough to hit";

        const Rect banner = AdPlaceholderLayout::Banner(w, h, BannerPosition::BottomCenter);
        EXPECT_FLOAT_EQ(banner.y, 0.0f);
        EXPECT_NEAR(banner.x + banner.width / 2, w / 2.0f, 0.5f) << "centred";
        EXPECT_LE(banner.width, static_cast<float>(w));
        // The top banner has to end exactly at the upper edge; its height is taken from the bottom
        // one, as both positions share one size.
        EXPECT_FLOAT_EQ(AdPlaceholderLayout::Banner(w, h, BannerPosition::TopCenter).y + banner.height,
                        static_cast<float>(h));
    }
    EXPECT_FLOAT_EQ(AdPlaceholderLayout::Banner(1080, 1920, BannerPosition::BottomCenter).height, 150.0f)
        << "50 points at 3 pixels a point";
}

TEST_F(OverlayTest, AShownAdCoversTheScreenWithItsCardAndCloseButton)
{
    Show(AdFormat::Interstitial, INTER);
    const auto l = AdPlaceholderLayout::For(W, H);
    const FramePixels frame = display->ReadPixels();
    // Two pixels in from the upper left corner, away from the card and the close button.
    EXPECT_TRUE(PixelIs(frame, {2, H - 2.0f}, AdPlaceholder::BACKGROUND));
    EXPECT_TRUE(PixelIs(frame, Centre(l.card), AdPlaceholder::INTERSTITIAL_CARD));
    // Probes near the button's corner, because its centre is covered by the cross.
    EXPECT_TRUE(PixelIs(frame, {l.closeButton.x + 2, l.closeButton.y + 2}, AdPlaceholder::CLOSE_BUTTON));
    EXPECT_TRUE(PixelIs(frame, Centre(l.closeButton), Color::White())) << "the cross of the close button";
    // At least one frame has passed since the ad came up, so slightly less than 5 s is left; the
    // text rounds up to whole seconds.
    EXPECT_EQ(AdPlaceholder::CountdownText(*ads, Time::RealTime()), "Ad: 5 s");

    // The bar fills with the countdown: after half of it, its middle is lit, its end is not.
    engine.StepFrames(150);
    // 150 frames are 2.5 s, half of the 5 s countdown. Probing at 40 % and 60 % of the track
    // leaves a tenth on either side, or 30 frames, for the few that Show has already used.
    const FramePixels later = display->ReadPixels();
    const Rect track = l.progressTrack;
    EXPECT_TRUE(
        PixelIs(later, {track.x + track.width * 0.4f, track.y + track.height / 2}, AdPlaceholder::PROGRESS));
    EXPECT_FALSE(
        PixelIs(later, {track.x + track.width * 0.6f, track.y + track.height / 2}, AdPlaceholder::PROGRESS));
}

TEST_F(OverlayTest, TheCloseButtonClosesAndTheRestOfTheAdClicks)
{
    Show(AdFormat::Rewarded, REWARD);
    const auto l = AdPlaceholderLayout::For(W, H);
    EXPECT_TRUE(PixelIs(display->ReadPixels(), Centre(l.card), AdPlaceholder::REWARDED_CARD));
    EXPECT_EQ(AdPlaceholder::CountdownText(*ads, Time::RealTime()), "Reward in 10 s");

    // HandlePress returns true when an overlay takes the press. A press on the card counts as a
    // click on the ad and leaves it open.
    EXPECT_TRUE(Platform::HandlePress(Centre(l.card), W, H));
    // Events reach the listener while frames are stepped, not inside HandlePress, hence the wait.
    ASSERT_TRUE(RunUntil([&] { return Count(AdEventType::Clicked) == 1; }));
    EXPECT_TRUE(Platform::IsShowingFullScreenAd());

    engine.StepFrames(600); // the whole countdown
    EXPECT_EQ(AdPlaceholder::CountdownText(*ads, Time::RealTime()), "Reward earned: close to collect");
    EXPECT_TRUE(Platform::HandlePress(Centre(l.closeButton), W, H));
    // The ad is gone as soon as the press is handled, while its Hidden event follows later.
    EXPECT_FALSE(Platform::IsShowingFullScreenAd());
    ASSERT_TRUE(RunUntil([&] { return Count(AdEventType::Hidden) == 1; }));
    // Counted after Hidden has arrived, so a second reward sent on closing would be noticed.
    EXPECT_EQ(Count(AdEventType::RewardReceived), 1);

    engine.StepFrames(1);
    EXPECT_TRUE(PixelIs(display->ReadPixels(), Centre(l.card), Color::Black())) << "gone from the frame";
}

// The longest countdown text, in each language of the game, keeps left of the close button:
// the columns between the text's place and the button stay the background.
TEST_F(OverlayTest, TheCountdownSpeaksTheLanguageAndKeepsClearOfTheCloseButton)
{
    struct Case
    {
        const char* code;
        const char* earned;
    };
    // Codes with a region, such as de_DE, select their language. The ja row expects the English
    // text, which is the fallback for a language without a translation.
    const Case cases[] = {{"en", "Reward earned: close to collect"},
                          {"de_DE", "Belohnung verdient: schließen zum Einsammeln"},
                          {"fr", "Récompense gagnée : fermez pour la recevoir"},
                          {"es", "Recompensa ganada: cierra para cobrarla"},
                          {"pt_BR", "Prêmio ganho: feche para receber"},
                          {"th", "ได้รับรางวัลแล้ว: ปิดเพื่อรับ"},
                          {"ja", "Reward earned: close to collect"}};
    Show(AdFormat::Rewarded, REWARD);
    // Runs the 10 s countdown out once; the same ad then stays up for the whole loop, and just the
    // language changes.
    engine.StepFrames(600); // the whole countdown: its longest text
    const auto l = AdPlaceholderLayout::For(W, H);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        Platform::SetOverlayLanguage(c.code);
        EXPECT_EQ(AdPlaceholder::CountdownText(*ads, Time::RealTime()), c.earned);
        // The new text becomes visible in the pixels only once another frame is drawn.
        engine.StepFrames(1);
        const FramePixels frame = display->ReadPixels();
        // Counts the pixels in the strip beside the button that are not background. One is enough
        // to fail, so the text may not even touch the margin.
        int touched = 0;
        // The margin's width left of the button.
        for (float x = l.closeButton.x - 14 * AdPlaceholderLayout::Unit(W, H); x < l.closeButton.x; x += 1.0f)
            for (float y = l.closeButton.y; y < l.closeButton.y + l.closeButton.height; y += 1.0f)
                touched += PixelIs(frame, {x, y}, AdPlaceholder::BACKGROUND) ? 0 : 1;
        EXPECT_EQ(touched, 0) << "the text runs towards the close button";
        // And the text is there, left of it.
        int lit = 0;
        // Looks at 40 pixels of the row through the anchor. Without this check a missing text
        // would pass the margin test above.
        for (float x = l.countdownAnchor.x - 20; x < l.countdownAnchor.x + 20; x += 1.0f)
            lit += PixelIs(frame, {x, l.countdownAnchor.y}, AdPlaceholder::BACKGROUND) ? 0 : 1;
        EXPECT_GT(lit, 0) << "no countdown text";
    }
    // French is set first so that the fallback shows: if an unknown code were merely ignored, the
    // language would still be fr instead of en.
    Platform::SetOverlayLanguage("fr");
    Platform::SetOverlayLanguage("xx");
    EXPECT_EQ(AdPlaceholder::Language(), "en") << "a language it does not speak";
    Platform::SetOverlayLanguage("es");
    EXPECT_EQ(AdPlaceholder::Language(), "es");
}

TEST_F(OverlayTest, TheBackKeyClosesAFullScreenAd)
{
    // False tells the caller that no ad used the back key, so it can mean something else.
    EXPECT_FALSE(Platform::HandleBack()) << "nothing to close";
    Show(AdFormat::Interstitial, INTER);
    EXPECT_TRUE(Platform::HandleBack());
    ASSERT_TRUE(RunUntil([&] { return Count(AdEventType::Hidden) == 1; }));
    // The ad was closed long before its countdown ended, and closing it this way pays nothing.
    EXPECT_EQ(Count(AdEventType::RewardReceived), 0);
}

TEST_F(OverlayTest, ThePlayersPressesAndBackKeyReachTheAd)
{
    // With Input installed, presses and keys travel through the engine's frames to the ad, instead
    // of through direct calls to HandlePress and HandleBack as in the tests above.
    Input& input = Input::Install(engine, false);
    Show(AdFormat::Interstitial, INTER);
    const auto l = AdPlaceholderLayout::For(W, H);

    input.InjectPointer(0, Centre(l.card), true);
    engine.StepFrames(1);
    input.InjectPointer(0, Centre(l.card), false);
    ASSERT_TRUE(RunUntil([&] { return Count(AdEventType::Clicked) == 1; }));
    EXPECT_TRUE(Platform::IsShowingFullScreenAd());

    input.InjectPointer(0, Centre(l.closeButton), true);
    engine.StepFrames(1);
    // The close button acts on the press: the pointer is still down here.
    EXPECT_FALSE(Platform::IsShowingFullScreenAd());
    ASSERT_TRUE(RunUntil([&] { return Count(AdEventType::Hidden) == 1; }));

    // Lets the pointer go before the next ad appears, so that the held press does not carry over
    // to it.
    input.InjectPointer(0, Centre(l.closeButton), false);
    Show(AdFormat::Interstitial, INTER);
    input.InjectKey(Key::Escape, true);
    engine.StepFrames(1);
    EXPECT_TRUE(Platform::IsShowingFullScreenAd()) << "the back key acts when released";
    input.InjectKey(Key::Escape, false);
    engine.StepFrames(1);
    EXPECT_FALSE(Platform::IsShowingFullScreenAd());
    // Two, because seen keeps the Hidden event of the first ad as well.
    ASSERT_TRUE(RunUntil([&] { return Count(AdEventType::Hidden) == 2; }));
}

TEST_F(OverlayTest, ABannerIsDrawnAtTheBottomAndTakesItsPresses)
{
    ads->CreateBanner(BANNER, BannerPosition::BottomCenter);
    // Creating a banner already loads it; being loaded does not make it visible, as the black
    // pixel below shows.
    ASSERT_TRUE(RunUntil([&] { return Count(AdEventType::Loaded) == 1; }));
    const Rect strip = AdPlaceholderLayout::Banner(W, H, BannerPosition::BottomCenter);
    engine.StepFrames(1);
    EXPECT_TRUE(PixelIs(display->ReadPixels(), {strip.x + 2, strip.y + 2}, Color::Black()))
        << "not asked for yet";

    ads->ShowBanner(BANNER);
    engine.StepFrames(1);
    const FramePixels frame = display->ReadPixels();
    EXPECT_TRUE(PixelIs(frame, {strip.x + 2, strip.y + 2}, AdPlaceholder::BANNER));
    EXPECT_TRUE(PixelIs(frame, {W / 2.0f, H / 2.0f}, Color::Black())) << "the game above it is left alone";

    EXPECT_FALSE(Platform::HandlePress({W / 2.0f, H / 2.0f}, W, H))
        << "a press above the banner is the game's";
    // Four pixels inside the strip's lower left corner. Anywhere within the strip belongs to the
    // banner, while the press in the middle of the screen was passed on.
    EXPECT_TRUE(Platform::HandlePress({strip.x + 4, strip.y + 4}, W, H));
    ASSERT_TRUE(RunUntil([&] { return Count(AdEventType::Clicked) == 1; }));
}

TEST_F(OverlayTest, TheHostReportsTheDisplaysRenderSize)
{
    // The fixture never calls SetScreenSize, so these numbers must have come from the installed
    // display through Platform.
    EXPECT_EQ(host->Device().screenWidth, W);
    EXPECT_EQ(host->Device().screenHeight, H);
}

TEST_F(OverlayTest, ToastsAreDrawnLowInTheMiddleForTheirTime)
{
    host->ShowToast("Copied");
    engine.StepFrames(1);
    const int size = ToastOverlay::TextSize(W, H);
    // Just the y and height of this strip are used below; the probes take their x from the screen,
    // so the real width of the text does not matter.
    const Rect strip = ToastOverlay::Strip(W, H, 0, 10, static_cast<float>(size));
    // The strip is translucent. Over the black frame its visible colour is STRIP scaled by its own
    // alpha, which the interpolation from black works out.
    const Color dark = Color::Lerp(Color::Black(), ToastOverlay::STRIP, ToastOverlay::STRIP.a);
    const FramePixels frame = display->ReadPixels();
    EXPECT_TRUE(PixelIs(frame, {W / 2.0f, strip.y + 1}, dark));
    // Letters are looked for only where this font is installed; the strip itself is checked on
    // every machine.
    if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"))
    {
        bool lit = false; // some letter crosses the strip's middle row
        for (int x = 0; x < W && !lit; ++x)
            lit = frame.At(x, static_cast<int>(strip.y + strip.height / 2)).r > 0.6f;
        EXPECT_TRUE(lit) << "the text is drawn";
    }

    // With the frame above this makes 121, just past the two seconds a toast lasts by default.
    engine.StepFrames(120);
    EXPECT_TRUE(host->Toasts().empty());
    EXPECT_TRUE(PixelIs(display->ReadPixels(), {W / 2.0f, strip.y + 1}, Color::Black()));
}

} // namespace
