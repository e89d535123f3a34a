/** @file
 * Buttons, panels, slots, toggles and bars.
 */
#include "tools/assetgen/ui_painter.h"

namespace assetgen
{
namespace
{

using namespace ui_colors;

/// A rounded box inset by `inset` from the canvas edges, moved down by `dy`.
Shape InsetBox(const Canvas& c, float inset, float radius, float dy = 0, float bottomInset = -1)
{
    // Edges are worked out first and then turned into a centre and half sizes for RoundedBox. On a
    // 200 by 100 canvas, inset 9 and bottomInset 19 give centre y (9 + 100 - 19) / 2 = 45 and half
    // height 36, so the box runs from y 9 to y 81.
    const float w = c.DesignWidth(), h = c.DesignHeight();
    // A negative bottomInset stands for "same as the other edges", so 0 remains usable as a real
    // inset. `dy` moves the finished box without resizing it, unlike bottomInset, which only lifts
    // the lower edge.
    const float bottom = bottomInset < 0 ? inset : bottomInset;
    const float top = inset;
    return RoundedBox({w / 2, (top + h - bottom) / 2 + dy}, w / 2 - inset, (h - top - bottom) / 2, radius);
}

} // namespace

// Layers are painted back to front, so the order of the fills is the look: shadow, dark outline,
// darker rim, face, gloss, glint. Each inset that grows by 5 goes with a radius smaller by 5,
// which keeps the corner arcs concentric and the border evenly wide. `radius` must therefore be
// larger than 5.
void PaintButton(Canvas& canvas, Color base, float radius)
{
    const float h = canvas.DesignHeight();
    const float lip = h * 0.1f;
    canvas.Fill(InsetBox(canvas, 4, radius, 3), SHADOW, 0.3f, 6.0f);
    canvas.Fill(InsetBox(canvas, 4, radius), Shade(base, -0.6f));
    canvas.Fill(InsetBox(canvas, 9, radius - 5), Shade(base, -0.28f));
    // The face stops `lip` short of the rim's lower edge, and the strip left uncovered reads as
    // the button's thickness. With h = 100 the rim ends at y 91 and the face at y 81.
    const Shape face = InsetBox(canvas, 9, radius - 5, 0, 9 + lip);
    canvas.Fill(face, LinearGradient({0, 9}, {0, h - 9 - lip}, {{0.0f, Shade(base, 0.3f)}, {1.0f, base}}));
    // A glossy band over the upper half, then a small glint in the top left corner.
    const float gh = (h - 18 - lip) * 0.42f;
    // Half the band's height is also its corner radius, which gives it fully round ends. With h =
    // 100 the band is 72 * 0.42 = 30.24 high and starts at y 16, 7 below the top of the face.
    canvas.Fill(
        RoundedBox({canvas.DesignWidth() / 2, 16 + gh / 2}, canvas.DesignWidth() / 2 - 22, gh / 2, gh / 2),
        LinearGradient({0, 16}, {0, 16 + gh}, {{0.0f, Hex(0xFFFFFF, 0.45f)}, {1.0f, Hex(0xFFFFFF, 0.08f)}}));
    canvas.Fill(Ellipse({radius * 0.62f, radius * 0.5f + 4}, 7, 4.5f, -0.5f), Hex(0xFFFFFF, 0.85f));
}

// Everything is measured from the width, centre included, so the canvas has to be square.
void PaintRoundButton(Canvas& canvas, Color base)
{
    const float s = canvas.DesignWidth();
    const Vec2 c{s / 2, s / 2};
    const float r = s / 2 - 4;
    canvas.Fill(Circle(c + Vec2{0, 3}, r), SHADOW, 0.3f, 6.0f);
    canvas.Fill(Circle(c, r), Shade(base, -0.6f));
    canvas.Fill(Circle(c, r - 5), Shade(base, -0.28f));
    // The face is raised by 4% of the size, which bares more of the rim below it. With s = 128 the
    // rim ends at y 119 and the face at about y 110.9.
    canvas.Fill(Circle(c + Vec2{0, -s * 0.04f}, r - 8),
                LinearGradient({0, 10}, {0, s - 20}, {{0.0f, Shade(base, 0.3f)}, {1.0f, base}}));
    canvas.Fill(Ellipse(c + Vec2{0, -r * 0.45f}, r * 0.62f, r * 0.34f), Hex(0xFFFFFF, 0.3f), 1.0f, 4.0f);
    canvas.Fill(Ellipse(c + Vec2{-r * 0.5f, -r * 0.5f}, 7, 4.5f, -0.8f), Hex(0xFFFFFF, 0.85f));
}

// Inset plus radius is 72 for each box here (16 + 56, 23 + 49, 31 + 41, 36 + 36), so all corners
// share one centre. Change an inset and its radius together, or the border lines stop running
// parallel. The margin of 16 leaves room for the soft shadow, which sits 8 lower than the panel.
void PaintPanel(Canvas& canvas)
{
    const float h = canvas.DesignHeight();
    canvas.Fill(InsetBox(canvas, 16, 56, 8), SHADOW, 0.35f, 18.0f);
    canvas.Fill(InsetBox(canvas, 16, 56), INK);
    canvas.Fill(InsetBox(canvas, 23, 49),
                LinearGradient({0, 23}, {0, h - 23}, {{0.0f, Hex(0xFFFDF8)}, {1.0f, Hex(0xFFEFD6)}}));
    canvas.Fill(Outline(InsetBox(canvas, 31, 41), 3), Hex(0xFFFFFF, 0.9f));
    canvas.Fill(Outline(InsetBox(canvas, 36, 36), 2), Hex(0xE8D2B0, 0.7f));
}

// The header is a button with a fixed radius, so a change to PaintButton's layers shows up here
// too.
void PaintPanelHeader(Canvas& canvas, Color base)
{
    PaintButton(canvas, base, 36);
}

void PaintPanelInner(Canvas& canvas)
{
    const float h = canvas.DesignHeight();
    canvas.Fill(InsetBox(canvas, 4, 28), Hex(0xE9D6B8));
    // With a bottom inset of 4 this fill reaches the lower edge of the box behind it, so the
    // darker border shows only at the top and sides. For the shadow that follows, a box minus its
    // copy moved down by 6 leaves a crescent under the top edge; the clip keeps its soft edge
    // inside the panel.
    canvas.Fill(InsetBox(canvas, 6, 26, 0, 4),
                LinearGradient({0, 6}, {0, h}, {{0.0f, Hex(0xF1E2C8)}, {1.0f, Hex(0xF8EEDC)}}));
    // Inner shadow along the top edge.
    canvas.FillClipped(Subtract(InsetBox(canvas, 6, 26), InsetBox(canvas, 6, 26, 6)), InsetBox(canvas, 6, 26),
                       Hex(0xC9AE88, 0.6f), 1.0f, 4.0f);
}

void PaintSlot(Canvas& canvas)
{
    const float h = canvas.DesignHeight();
    canvas.Fill(InsetBox(canvas, 6, 32, 4), SHADOW, 0.2f, 8.0f);
    canvas.Fill(InsetBox(canvas, 6, 32), Hex(0xE6D3B4));
    // The bottom inset of 14 against 10 elsewhere leaves a border of 8 below the face and 4 on the
    // other sides.
    canvas.Fill(InsetBox(canvas, 10, 28, 0, 14),
                LinearGradient({0, 10}, {0, h - 14}, {{0.0f, Hex(0xFFFFFF)}, {1.0f, Hex(0xFFF6E6)}}));
}

// Three outlines of one box go on widest first (10, 8, 3); in another order the wide ones would
// cover the narrow ones. The middle stays unpainted, so what lies beneath this image remains
// visible.
void PaintSlotSelected(Canvas& canvas)
{
    canvas.Fill(Outline(InsetBox(canvas, 9, 30), 10), GOLD, 0.5f, 10.0f);
    canvas.Fill(Outline(InsetBox(canvas, 9, 30), 8), Hex(0xFFB020));
    canvas.Fill(Outline(InsetBox(canvas, 9, 30), 3), Hex(0xFFF0A0));
}

void PaintLockCover(Canvas& canvas)
{
    canvas.Fill(InsetBox(canvas, 10, 28), Hex(0x2B2140, 0.55f));
    const float s = canvas.DesignWidth();
    // The glyph is painted on a canvas of its own and then scaled into the middle half of the
    // cover: with s = 200 it lands at 50, 50 with a size of 100 by 100.
    Canvas glyph(128, 128);
    PaintGlyph(glyph, Glyph::Lock);
    canvas.DrawImage(glyph, int(s * 0.25f), int(s * 0.25f), int(s * 0.5f), int(s * 0.5f));
}

void PaintToggle(Canvas& canvas, bool on)
{
    const float w = canvas.DesignWidth(), h = canvas.DesignHeight();
    const float r = h / 2 - 4;
    const Color track = on ? GREEN : GREY;
    canvas.Fill(InsetBox(canvas, 4, r), Shade(track, -0.55f));
    canvas.Fill(InsetBox(canvas, 9, r - 5),
                LinearGradient({0, 9}, {0, h - 9}, {{0.0f, Shade(track, -0.25f)}, {1.0f, track}}));
    // The knob sits on the centre of the track's round end, h / 2 from the edge. For 160 by 80
    // that is x 120 when on and x 40 when off, with a knob radius of 30 inside a track radius of
    // 36.
    const Vec2 knob{on ? w - h / 2 : h / 2, h / 2};
    canvas.Fill(Circle(knob + Vec2{0, 3}, r - 6), SHADOW, 0.3f, 4.0f);
    canvas.Fill(Circle(knob, r - 6), Shade(track, -0.5f));
    canvas.Fill(Circle(knob, r - 10), LinearGradient(knob - Vec2{0, r}, knob + Vec2{0, r},
                                                     {{0.0f, Hex(0xFFFFFF)}, {1.0f, Hex(0xE4E0EC)}}));
}

void PaintBarTrack(Canvas& canvas)
{
    const float h = canvas.DesignHeight();
    canvas.Fill(InsetBox(canvas, 2, h / 2 - 2), Hex(0x2B1E3C, 0.55f));
    // The same crescent as in PaintPanelInner: the track minus its copy moved down by 5, clipped
    // to the track.
    canvas.FillClipped(Subtract(InsetBox(canvas, 2, h / 2 - 2), InsetBox(canvas, 2, h / 2 - 2, 5)),
                       InsetBox(canvas, 2, h / 2 - 2), Hex(0x000000, 0.3f), 1.0f, 4.0f);
}

// The fill starts at inset 5 where PaintBarTrack uses 2, so on a canvas of equal size the track
// shows as a border of 3 around it.
void PaintBarFill(Canvas& canvas, Color base)
{
    const float h = canvas.DesignHeight();
    canvas.Fill(InsetBox(canvas, 5, h / 2 - 5), Shade(base, -0.35f));
    canvas.Fill(InsetBox(canvas, 5, h / 2 - 5, 0, 9),
                LinearGradient({0, 5}, {0, h - 9}, {{0.0f, Shade(base, 0.35f)}, {1.0f, base}}));
    canvas.Fill(
        RoundedBox({canvas.DesignWidth() / 2, h * 0.3f}, canvas.DesignWidth() / 2 - 14, h * 0.1f, h * 0.1f),
        Hex(0xFFFFFF, 0.5f));
}

void PaintBarThumb(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    const Vec2 c{s / 2, s / 2};
    const float r = s / 2 - 6;
    canvas.Fill(Circle(c + Vec2{0, 4}, r), SHADOW, 0.35f, 5.0f);
    canvas.Fill(Circle(c, r), Shade(GOLD, -0.5f));
    // The gradient runs from dark at the top to light at the bottom, the reverse of the buttons.
    canvas.Fill(Circle(c, r - 5), LinearGradient(c - Vec2{0, r}, c + Vec2{0, r},
                                                 {{0.0f, Shade(GOLD, -0.15f)}, {1.0f, Shade(GOLD, 0.35f)}}));
    canvas.Fill(Circle(c, r * 0.42f), Hex(0xFFFFFF, 0.9f));
    canvas.Fill(Ellipse(c + Vec2{-r * 0.3f, r * 0.45f}, r * 0.32f, r * 0.16f), Hex(0xFFFFFF, 0.45f));
}

void PaintTimerTrack(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    canvas.Fill(Circle({s / 2, s / 2}, s / 2 - 4), Hex(0x2B1E3C, 0.5f));
    canvas.Fill(Ring({s / 2, s / 2}, s / 2 - 20, 26), Hex(0x000000, 0.25f));
}

void PaintTimerRing(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    // The ring has the same radius as the one in PaintTimerTrack but is 2 narrower (24 against
    // 26), so the two must be changed together to stay aligned.
    canvas.Fill(Ring({s / 2, s / 2}, s / 2 - 20, 24), Hex(0xFFFFFF));
}

void PaintWhite(Canvas& canvas)
{
    canvas.Clear(Hex(0xFFFFFF));
}

} // namespace assetgen
