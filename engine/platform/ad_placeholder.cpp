/*
 * Turns the state of the desktop ad network into pixels and player input into calls on it. The
 * geometry is computed afresh from the render size, and drawing and hit testing both take it from
 * `AdPlaceholderLayout`, so a press lands on what was painted as long as both get the same size.
 * `Draw` only reads the network, while `HandlePress` and `HandleBack` change it by closing or
 * clicking ads. The one piece of state kept here is the pointer to the current word list, which
 * `SetLanguage` moves and the text functions read.
 */
#include "engine/platform/ad_placeholder.h"

#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/overlay_text.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace engine
{
namespace
{
/// The placeholder's words in one language.
struct Words
{
    // Two lower-case letters: `SetLanguage` lowers only the caller's side of the comparison.
    const char* code;
    const char* rewardedVideo;
    const char* testAd;
    const char* simulated;
    const char* rewardIn; ///< followed by the seconds and "s"
    const char* rewardEarned;
    const char* adIn; ///< followed by the seconds and "s"
    const char* adFinished;
    const char* testBanner;
};

// Each row is filled by position, so its strings must follow the member order of `Words`. English
// has to stay first, because `WORDS[0]` is both the starting language and the fallback.
constexpr Words WORDS[] = {
    {"en", "Rewarded video", "Test ad", "Simulated by the desktop ad network", "Reward in",
     "Reward earned: close to collect", "Ad:", "Ad finished", "Test banner"},
    {"de", "Video mit Belohnung", "Testanzeige", "Simuliert vom Desktop-Werbenetz", "Belohnung in",
     "Belohnung verdient: schließen zum Einsammeln", "Anzeige:", "Anzeige beendet", "Testbanner"},
    {"fr", "Vidéo récompensée", "Annonce test", "Simulée par le réseau publicitaire de bureau",
     "Récompense dans", "Récompense gagnée : fermez pour la recevoir", "Annonce :", "Annonce terminée",
     "Bannière test"},
    {"es", "Vídeo con recompensa", "Anuncio de prueba", "Simulado por la red publicitaria de escritorio",
     "Recompensa en", "Recompensa ganada: cierra para cobrarla", "Anuncio:", "Anuncio terminado",
     "Banner de prueba"},
    {"pt", "Vídeo premiado", "Anúncio de teste", "Simulado pela rede de anúncios do computador", "Prêmio em",
     "Prêmio ganho: feche para receber", "Anúncio:", "Anúncio terminado", "Banner de teste"},
    {"th", "วิดีโอรับรางวัล", "โฆษณาทดสอบ", "จำลองโดยเครือข่ายโฆษณาบนเดสก์ท็อป", "รับรางวัลใน", "ได้รับรางวัลแล้ว: ปิดเพื่อรับ",
     "โฆษณา:", "โฆษณาจบแล้ว", "แบนเนอร์ทดสอบ"},
};

// Points into the static table at all times, so readers need no null check. It has no lock, so
// changing the language and drawing belong on one thread.
const Words* s_words = &WORDS[0];

/// Draws `text` centred on `centre`, `pixelSize` high (smaller when it would be wider than
/// `maxWidth`), tinted `color`; nothing without a font.
void DrawText(RenderContext& context, OverlayText& text, std::string_view s, Vec2 centre, int pixelSize,
              Color color, float maxWidth)
{
    auto texture = text.Get(s, pixelSize);
    if (!texture)
        return;
    if (static_cast<float>(texture->Width()) > maxWidth && maxWidth > 0)
    {
        // Width is taken to grow in proportion to text size: 500 pixels wide at size 48 with 400
        // allowed gives 48 * 400 / 500 = 38.4, cut to 38. Sizes stop at 6. If the smaller text
        // cannot be had, the first texture is still drawn.
        const int smaller =
            std::max(6, static_cast<int>(pixelSize * maxWidth / static_cast<float>(texture->Width())));
        if (auto fitted = text.Get(s, smaller))
            texture = fitted;
    }
    const auto w = static_cast<float>(texture->Width());
    const auto h = static_cast<float>(texture->Height());
    // Whole-pixel corners keep the glyphs sharp; centring an odd width would otherwise put the
    // texture on half pixels.
    context.DrawTexture(texture.get(), {std::round(centre.x - w / 2), std::round(centre.y - h / 2), w, h},
                        {0, 0, 1, 1}, color);
}

/// A bar of `length` × `thickness` centred on `centre`, turned by `radians`.
void DrawBar(RenderContext& context, Vec2 centre, float length, float thickness, float radians, Color color)
{
    // Half vectors along and across the bar; adding and subtracting them from the centre gives the
    // four corners in order around the quad. At 0 radians they run bottom-left, bottom-right,
    // top-right, top-left.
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
    // 1080 × 1920 gives min(1080, 1080) / 360 = 3. In a 1920 × 1080 window the height decides:
    // 607.5 / 360 = 1.6875. The lower bound keeps sizes above zero in a tiny or empty window.
    return std::max(portraitWidth / 360.0f, 0.1f);
}

AdPlaceholderLayout AdPlaceholderLayout::For(int width, int height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float u = Unit(width, height);
    AdPlaceholderLayout l;
    l.screen = {0, 0, w, h};
    const float margin = 14 * u;
    const float close = 40 * u;
    l.closeButton = {w - margin - close, h - margin - close, close, close};
    // The countdown has the top bar left of the close button, a margin on either side.
    l.countdownWidth = l.closeButton.x - 2 * margin;
    // At 1080 × 1920 the close button starts at x = 918, the width is 918 - 84 = 834 and the
    // anchor's x is 42 + 417 = 459. The text may then span 42 to 876, which leaves one margin of
    // 42 before the button.
    l.countdownAnchor = {margin + l.countdownWidth / 2, h - margin - close / 2};
    // The fractions centre the card: 0.28 + 0.44 / 2 is half the height.
    l.card = {w * 0.1f, h * 0.28f, w * 0.8f, h * 0.44f};
    l.progressTrack = {margin, 48 * u, w - 2 * margin, 8 * u};
    return l;
}

Rect AdPlaceholderLayout::Banner(int width, int height, BannerPosition position)
{
    const float u = Unit(width, height);
    // Never wider than the window, which matters when the lower bound of `Unit` makes 320 points
    // exceed it.
    const float w = std::min(static_cast<float>(width), 320 * u);
    const float h = 50 * u;
    const float x = (static_cast<float>(width) - w) / 2;
    return {x, position == BannerPosition::BottomCenter ? 0.0f : static_cast<float>(height) - h, w, h};
}

bool AdPlaceholder::HandlePress(DesktopAdNetwork& ads, Vec2 position, int width, int height)
{
    // The full-screen ad is asked first, so a banner beneath it cannot take the press.
    if (ads.Showing())
    {
        if (AdPlaceholderLayout::For(width, height).closeButton.Contains(position))
            ads.CloseShowing();
        else
            ads.ClickShowing();
        return true; // a full-screen ad covers the game
    }
    // Returns straight after the click, so the list is not walked any further once `ClickBanner`
    // may have changed it. The first banner that contains the point gets the press.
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
    // Rounding up keeps the count at 1 until the time has fully run out: 14.3 seconds left reads
    // "15 s", 0.2 reads "1 s". The finished text therefore cannot appear early.
    const int left = static_cast<int>(std::ceil(ad->SecondsLeft(now)));
    const Words& w = *s_words;
    if (ad->format == AdFormat::Rewarded)
        return left > 0 ? std::string(w.rewardIn) + " " + std::to_string(left) + " s" : w.rewardEarned;
    return left > 0 ? std::string(w.adIn) + " " + std::to_string(left) + " s" : w.adFinished;
}

void AdPlaceholder::SetLanguage(std::string_view code)
{
    // Cuts the region or encoding off: "pt_BR" becomes "pt". Without a separator `find_first_of`
    // returns `npos`, and the minimum then takes the whole code.
    const std::string_view lang = code.substr(0, std::min(code.find_first_of("_-.@"), code.size()));
    // Reset first, so an unknown code ends in English and not in the language set before.
    s_words = &WORDS[0];
    // The length test must come before `std::equal`, which reads as many characters of
    // `words.code` as `lang` has and would run past a two-letter code. The cast to unsigned char
    // is needed because `std::tolower` is undefined for negative values.
    for (const Words& words : WORDS)
        if (lang.size() == 2 &&
            std::equal(lang.begin(), lang.end(), words.code,
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            s_words = &words;
}

std::string AdPlaceholder::Language()
{
    return s_words->code;
}

void AdPlaceholder::Draw(RenderContext& context, OverlayText& text, const DesktopAdNetwork& ads, double now)
{
    const int width = context.Width();
    const int height = context.Height();
    const float u = AdPlaceholderLayout::Unit(width, height);

    // Painted before the full-screen ad, whose background then covers the strips.
    for (const BannerView& banner : ads.VisibleBanners())
    {
        const Rect strip = AdPlaceholderLayout::Banner(width, height, banner.position);
        context.FillRect(strip, BANNER);
        DrawText(context, text, s_words->testBanner, Centre(strip), static_cast<int>(16 * u), Color::Black(),
                 strip.width - 8 * u);
    }

    const auto& ad = ads.Showing();
    if (!ad)
        return;
    const AdPlaceholderLayout l = AdPlaceholderLayout::For(width, height);
    const bool rewarded = ad->format == AdFormat::Rewarded;
    context.FillRect(l.screen, BACKGROUND, false);
    context.FillRect(l.card, rewarded ? REWARDED_CARD : INTERSTITIAL_CARD);
    const Vec2 c = Centre(l.card);
    const float inCard = l.card.width - 16 * u;
    DrawText(context, text, rewarded ? s_words->rewardedVideo : s_words->testAd, {c.x, c.y + 30 * u},
             static_cast<int>(28 * u), Color::White(), inCard);
    DrawText(context, text, s_words->simulated, {c.x, c.y - 20 * u}, static_cast<int>(12 * u), Color::White(),
             inCard);
    DrawText(context, text, CountdownText(ads, now), l.countdownAnchor, static_cast<int>(16 * u),
             Color::White(), l.countdownWidth);

    // The bar fills as the countdown runs.
    context.FillRect(l.progressTrack, {1, 1, 1, 0.25f});
    const double total = ad->countdownSeconds;
    // With 15 seconds in total and 6 left, 1 - 6 / 15 fills 0.6 of the track. A countdown of zero
    // length counts as done, which also avoids dividing by zero.
    const float done = total > 0 ? static_cast<float>(1.0 - ad->SecondsLeft(now) / total) : 1.0f;
    context.FillRect(
        {l.progressTrack.x, l.progressTrack.y, l.progressTrack.width * done, l.progressTrack.height},
        PROGRESS);

    context.FillRect(l.closeButton, CLOSE_BUTTON);
    const Vec2 x = Centre(l.closeButton);
    const float length = l.closeButton.width * 0.6f;
    const float thickness = std::max(2.0f, 4 * u);
    // A quarter of pi each way: two bars at 45 degrees cross to form the X.
    DrawBar(context, x, length, thickness, 0.785398f, Color::White());
    DrawBar(context, x, length, thickness, -0.785398f, Color::White());
}

} // namespace engine
