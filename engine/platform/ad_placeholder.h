/** @file
 * `AdPlaceholder`: how the simulated ad network's ads look and answer the player in the game
 * window: the full-screen placeholder of an interstitial or rewarded video (a card, a
 * countdown in real seconds with its bar, a close button at the top right) and the banner
 * strip. Layout and hit tests are plain functions of the render size, so input handling and
 * tests need no drawing; `Draw` paints them with the render context (a later version may draw
 * them with the UI toolkit instead; only this file changes then).
 *
 * Its words come in the languages of the game (English, German, French, Spanish, Portuguese,
 * Thai), as an ad network's own texts follow the language it is told; English for others.
 * Every text is drawn within its place: a long word shrinks, it never runs under the close
 * button.
 *
 * Positions are render-target pixels with the origin at the bottom-left, as everywhere in the
 * engine.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/platform/ad_network.h"

#include <string>
#include <string_view>

namespace engine
{

class DesktopAdNetwork;
class OverlayText;
class RenderContext;

struct AdPlaceholderLayout
{
    Rect screen;
    Rect card;
    Rect closeButton;
    /// The countdown's bar: the track, filled from the left as the countdown runs.
    Rect progressTrack;
    /// Where the countdown text is centred, and how wide it may be (the top bar left of the
    /// close button).
    Vec2 countdownAnchor;
    float countdownWidth = 0.0f;

    static AdPlaceholderLayout For(int width, int height);
    /// The banner strip of a position: 320 × 50 phone points, centred.
    static Rect Banner(int width, int height, BannerPosition position);
    /// Pixels of one point of the phone layout (1080 pixels wide is 3 pixels a point).
    static float Unit(int width, int height);
};

class AdPlaceholder
{
public:
    /// A press at `position`: on the full-screen ad's close button it closes the ad, elsewhere
    /// on it counts as a click; on a visible banner it clicks the banner. True when the press
    /// belonged to an ad (the game should not see it).
    static bool HandlePress(DesktopAdNetwork& ads, Vec2 position, int width, int height);
    /// The back key closes a full-screen ad, as on the phone. True when it did.
    static bool HandleBack(DesktopAdNetwork& ads);
    /// The text over the countdown bar, at real time `now`, in the placeholder's language.
    static std::string CountdownText(const DesktopAdNetwork& ads, double now);

    /// The language of the placeholder's words: a language code ("de", "pt_BR"); English
    /// for a language it does not speak. Main thread.
    static void SetLanguage(std::string_view code);
    /// The two-letter code of the words in use ("en", "de", "fr", "es", "pt", "th").
    static std::string Language();

    /// Draws the visible banners, then the full-screen ad if one shows.
    static void Draw(RenderContext& context, OverlayText& text, const DesktopAdNetwork& ads, double now);

    static constexpr Color BACKGROUND{0.07f, 0.08f, 0.12f, 1.0f};
    static constexpr Color INTERSTITIAL_CARD{0.16f, 0.42f, 0.86f, 1.0f};
    static constexpr Color REWARDED_CARD{0.55f, 0.25f, 0.80f, 1.0f};
    static constexpr Color CLOSE_BUTTON{0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr Color BANNER{0.95f, 0.76f, 0.20f, 1.0f};
    static constexpr Color PROGRESS{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace engine
