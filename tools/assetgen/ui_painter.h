/** @file
 * Painters of the UI sprites, the play-field art and the effect particles.
 *
 * Each painter fills a whole canvas (design units = pixels at the shipped size). Stretchable
 * pictures keep their middle band uniform along the stretched axis, so nine-slice scaling
 * by the borders listed in the catalogue never smears a detail.
 */
#pragma once

#include "tools/assetgen/canvas.h"

namespace assetgen
{

/// The palette shared by the UI.
namespace ui_colors
{
constexpr Color INK = Hex(0x3B2752);    ///< outlines and dark text backing
constexpr Color CREAM = Hex(0xFFF8EC);  ///< panel bodies
constexpr Color SHADOW = Hex(0x1E1230); ///< drop shadows
constexpr Color GOLD = Hex(0xFFC52E);
constexpr Color GREEN = Hex(0x5CCB3C);
constexpr Color BLUE = Hex(0x3CA8F5);
constexpr Color ORANGE = Hex(0xFF9A2E);
constexpr Color RED = Hex(0xFF4E5E);
constexpr Color PURPLE = Hex(0xA46BF5);
constexpr Color YELLOW = Hex(0xFFD93D);
constexpr Color GREY = Hex(0xA9A4B8);
} // namespace ui_colors

// [SECTION] Widgets (ui_widgets.cpp)
/// A pill button with a darker lip along its bottom; `radius` is the corner radius.
void PaintButton(Canvas& canvas, Color base, float radius);
/// A round button for icons.
void PaintRoundButton(Canvas& canvas, Color base);
/// A cream panel with an outline and a soft shadow.
void PaintPanel(Canvas& canvas);
/// A title ribbon for the top of a panel.
void PaintPanelHeader(Canvas& canvas, Color base);
/// A sunken inner area of a panel.
void PaintPanelInner(Canvas& canvas);
/// A white item slot, its selection frame and its locked cover.
void PaintSlot(Canvas& canvas);
void PaintSlotSelected(Canvas& canvas);
void PaintLockCover(Canvas& canvas);
/// A toggle switch's track with the knob at the "on" or "off" end.
void PaintToggle(Canvas& canvas, bool on);
/// A progress bar's sunken track and its fill.
void PaintBarTrack(Canvas& canvas);
void PaintBarFill(Canvas& canvas, Color base);
/// A round gold knob that rides on a progress bar's fill.
void PaintBarThumb(Canvas& canvas);
/// A round countdown: its dark track and a white ring for a radial fill.
void PaintTimerTrack(Canvas& canvas);
void PaintTimerRing(Canvas& canvas);
/// A plain opaque white square: the UI's fallback sprite, tinted by the image colour.
void PaintWhite(Canvas& canvas);

// [SECTION] Icons (ui_icons.cpp); white glyphs unless said otherwise
enum class Glyph
{
    SoundOn,
    SoundOff,
    MusicOn,
    MusicOff,
    Vibration,
    Settings,
    Skin,
    Close,
    Restart,
    Home,
    Video,
    List,
    Language,
    Mail,
    Privacy,
    Terms,
    Play,
    Plus,
    Check,
    Lock,
    Info,
};
void PaintGlyph(Canvas& canvas, Glyph glyph);
/// Coloured item icons.
void PaintCoin(Canvas& canvas);
void PaintCash(Canvas& canvas);
/// Emoji texts: a round face (mood 1 smiling, 2 laughing, 3 surprised), a round picture button.
void PaintEmojiFace(Canvas& canvas, int mood);
void PaintEmojiButton(Canvas& canvas, Color base, Glyph glyph);
void PaintDollarCoin(Canvas& canvas);
void PaintStarIcon(Canvas& canvas, bool filled);
void PaintTrophy(Canvas& canvas);

// [SECTION] Play field and effects (field_art.cpp)
void PaintFieldBackground(Canvas& canvas);
/// The translucent back of the box the fruits fall into.
void PaintBoxBack(Canvas& canvas);
/// The box's side walls (vertical) and floor (horizontal).
void PaintWall(Canvas& canvas);
void PaintFloor(Canvas& canvas);
/// The fail-line warning: a red dashed line that tiles horizontally.
void PaintWarningLine(Canvas& canvas);
/// The drop guide: a white dashed line that tiles vertically, and its dots.
void PaintGuideLine(Canvas& canvas);
void PaintGuideDot(Canvas& canvas);
/// White effect sprites, tinted by the particle colour.
void PaintParticle(Canvas& canvas);
void PaintSparkle(Canvas& canvas);
void PaintStarParticle(Canvas& canvas);
void PaintRingEffect(Canvas& canvas);
void PaintGlow(Canvas& canvas);
void PaintDroplet(Canvas& canvas);
void PaintConfetti(Canvas& canvas);

} // namespace assetgen
