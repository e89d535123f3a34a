/*
 * Lays out, hit-tests and paints the simulated ads without keeping state: what shows is read from
 * the `DesktopAdNetwork` on every call. Presses and painting take their rectangles from the same
 * layout functions, so they agree as long as both get the same width and height. A press becomes a
 * close or click request to the network, whose events reach the game at a later `Poll`.
 */
#include "engine/platform/ad_placeholder.h"

#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/overlay_text.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine
{
namespace
{
/// Draws `text` centred on `centre`, `pixelSize` high, tinted `color`; nothing without a font.
void DrawText(RenderContext& context, OverlayText& text, std::string_view s, Vec2 centre, int pixelSize,
              Color color)
{
    const auto texture = text.Get(s, pixelSize);
    if (!texture)
        return;
    const auto w = static_cast<float>(texture->Width());
    const auto h = static_cast<float>(texture->Height());
    // The corner is rounded to whole pixels to keep the text on the pixel grid: a text 101 pixels
    // wide centred on x = 200 would start at 149.5 and is moved to 150.
    context.DrawTexture(texture.get(), {std::round(centre.x - w / 2), std::round(centre.y - h / 2), w, h},
                        {0, 0, 1, 1}, color);
}

/// A bar of `length` × `thickness` centred on `centre`, turned by `radians`.
void DrawBar(RenderContext& context, Vec2 centre, float length, float thickness, float radians, Color color)
{
    // Two perpendicular half-extents; adding and subtracting them gives the four corners,
    // counter-clockwise from the lower left when the angle is 0.
    const Vec2 along{std::cos(radians) * length / 2, std::sin(radians) * length / 2};
    const Vec2 across{-std::sin(radians) * thickness / 2, std::cos(radians) * thickness / 2};
    context.DrawQuad(
        nullptr,
        {centre - along - across, centre + along - across, centre + along + across, centre - along + across},
        {0, 0, 1, 1}, color);
}

Vec2 Centre(const Rect& r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}
} // namespace

float AdPlaceholderLayout::Unit(int width, int height)
{
    // A portrait phone of 360 points across; a wide window keeps the sizes of its height.
    const float portraitWidth =
        std::min(static_cast<float>(width), static_cast<float>(height) * 9.0f / 16.0f);
    // A 1920 × 1080 window counts as 607.5 pixels across, so a point is 1.6875 pixels. The floor
    // of 0.1 keeps sizes above zero in a tiny or empty window.
    return std::max(portraitWidth / 360.0f, 0.1f);
}

AdPlaceholderLayout AdPlaceholderLayout::For(int width, int height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float u = Unit(width, height);
    AdPlaceholderLayout l;
    l.screen = {0, 0, w, h};
    // Margins, button and bar scale with the unit, the card with the window. At 1080 × 1920 the
    // unit is 3: the margin is 42, the button 120 wide with its corner at (918, 1758), and the
    // countdown is centred at y = 1818, level with the button's middle.
    const float margin = 14 * u;
    const float close = 40 * u;
    l.closeButton = {w - margin - close, h - margin - close, close, close};
    l.countdownAnchor = {w / 2, h - margin - close / 2};
    l.card = {w * 0.1f, h * 0.28f, w * 0.8f, h * 0.44f};
    l.progressTrack = {margin, 48 * u, w - 2 * margin, 8 * u};
    return l;
}

Rect AdPlaceholderLayout::Banner(int width, int height, BannerPosition position)
{
    const float u = Unit(width, height);
    // The unit is at most width / 360 unless its floor applies, so this limit matters just for
    // windows narrower than 32 pixels.
    const float w = std::min(static_cast<float>(width), 320 * u);
    const float h = 50 * u;
    const float x = (static_cast<float>(width) - w) / 2;
    return {x, position == BannerPosition::BottomCenter ? 0.0f : static_cast<float>(height) - h, w, h};
}

bool AdPlaceholder::HandlePress(DesktopAdNetwork& ads, Vec2 position, int width, int height)
{
    // Tested before the banners, so a press over a covered banner goes to the full-screen ad.
    if (ads.Showing())
    {
        if (AdPlaceholderLayout::For(width, height).closeButton.Contains(position))
            ads.CloseShowing();
        else
            ads.ClickShowing();
        return true; // a full-screen ad covers the game
    }
    // Banners that share a position overlap exactly; the first in the list takes the press.
    for (const BannerView& banner : ads.VisibleBanners())
        if (AdPlaceholderLayout::Banner(width, height, banner.position).Contains(position))
            return ads.ClickBanner(banner.adUnitId);
    return false;
}

bool AdPlaceholder::HandleBack(DesktopAdNetwork& ads)
{
    return ads.CloseShowing();
}

std::string AdPlaceholder::CountdownText(const DesktopAdNetwork& ads, double now)
{
    const auto& ad = ads.Showing();
    if (!ad)
        return {};
    // Rounded up, so 0.2 s left still reads 1 and the closing text appears only at zero. `now`
    // must come from the clock that stamped the ad's opening, `Time::RealTime()`.
    const int left = static_cast<int>(std::ceil(ad->SecondsLeft(now)));
    if (ad->format == AdFormat::Rewarded)
        return left > 0 ? "Reward in " + std::to_string(left) + " s" : "Reward earned: close to collect";
    return left > 0 ? "Ad: " + std::to_string(left) + " s" : "Ad finished";
}

void AdPlaceholder::Draw(RenderContext& context, OverlayText& text, const DesktopAdNetwork& ads, double now)
{
    const int width = context.Width();
    const int height = context.Height();
    const float u = AdPlaceholderLayout::Unit(width, height);

    for (const BannerView& banner : ads.VisibleBanners())
    {
        const Rect strip = AdPlaceholderLayout::Banner(width, height, banner.position);
        context.FillRect(strip, BANNER);
        DrawText(context, text, "Test banner", Centre(strip), static_cast<int>(16 * u), Color::Black());
    }

    const auto& ad = ads.Showing();
    if (!ad)
        return;
    const AdPlaceholderLayout l = AdPlaceholderLayout::For(width, height);
    const bool rewarded = ad->format == AdFormat::Rewarded;
    context.FillRect(l.screen, BACKGROUND, false);
    context.FillRect(l.card, rewarded ? REWARDED_CARD : INTERSTITIAL_CARD);
    const Vec2 c = Centre(l.card);
    // The y axis points up: the title sits 30 units above the card's centre, the note 20 below it.
    DrawText(context, text, rewarded ? "Rewarded video" : "Test ad", {c.x, c.y + 30 * u},
             static_cast<int>(28 * u), Color::White());
    DrawText(context, text, "Simulated by the desktop ad network", {c.x, c.y - 20 * u},
             static_cast<int>(12 * u), Color::White());
    DrawText(context, text, CountdownText(ads, now), l.countdownAnchor, static_cast<int>(16 * u),
             Color::White());

    // The bar fills as the countdown runs.
    context.FillRect(l.progressTrack, {1, 1, 1, 0.25f});
    const double total = ad->countdownSeconds;
    // Five seconds into a 15 second ad, 10 are left and the bar is 1 − 10 / 15, a third, full. A
    // countdown of 0 gives a full bar instead of a division by zero.
    const float done = total > 0 ? static_cast<float>(1.0 - ad->SecondsLeft(now) / total) : 1.0f;
    context.FillRect(
        {l.progressTrack.x, l.progressTrack.y, l.progressTrack.width * done, l.progressTrack.height},
        PROGRESS);

    context.FillRect(l.closeButton, CLOSE_BUTTON);
    const Vec2 x = Centre(l.closeButton);
    const float length = l.closeButton.width * 0.6f;
    const float thickness = std::max(2.0f, 4 * u);
    // Plus and minus 45 degrees in radians, crossing to an X.
    DrawBar(context, x, length, thickness, 0.785398f, Color::White());
    DrawBar(context, x, length, thickness, -0.785398f, Color::White());
}

} // namespace engine
