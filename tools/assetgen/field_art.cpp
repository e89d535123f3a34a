/** @file
 * The play field (background, box, walls, floor, the fail and guide lines) and the white
 * effect sprites that particle systems tint.
 */
#include "tools/assetgen/noise.h"
#include "tools/assetgen/ui_painter.h"

#include <cmath>

namespace assetgen
{

// Paints each picture by stacking fills from back to front, with most sizes taken from the
// canvas's design size, so the order of the fills decides what covers what. The walls and the
// floor share one bar painter that differs only in direction. The effect sprites are pure white
// and carry their form in alpha alone, which leaves the colour to whoever tints them. Sprites that
// read only the design width use it for both axes and so expect a square canvas.
void PaintFieldBackground(Canvas& canvas)
{
    const float w = canvas.DesignWidth(), h = canvas.DesignHeight();
    canvas.Fill(RoundedBox({w / 2, h / 2}, w / 2, h / 2, 0),
                LinearGradient({0, 0}, {0, h},
                               {{0.0f, Hex(0xFFE7C2)}, {0.45f, Hex(0xFFD2D8)}, {1.0f, Hex(0xC9B6FF)}}));
    // Soft diagonal stripes and floating bubbles.
    canvas.Fill(RoundedBox({w / 2, h / 2}, w / 2, h / 2, 0),
                Paint(
                    [](Vec2 p)
                    {
                        // The sum x + y is constant along a diagonal, so each stripe pattern
                        // repeats every 70 units of that sum.
                        const float u = (p.x + p.y) / 70.0f;
                        const float f = u - std::floor(u);
                        // The first step switches the stripe on at 0 and the second switches it
                        // off at 0.5, so half of each period is lit; the short ramps of 0.03 keep
                        // the stripe edges smooth.
                        const float band = Smoothstep(0.0f, 0.03f, f) - Smoothstep(0.5f, 0.53f, f);
                        return Hex(0xFFFFFF, 0.07f * band);
                    }));
    // The fixed seed gives the same bubbles on each run. Every bubble draws x, y, radius and
    // opacity in that order, so an added or moved draw changes all the later bubbles.
    Rng rng(2024);
    for (int i = 0; i < 26; ++i)
    {
        const Vec2 c{rng.Range(0, w), rng.Range(0, h)};
        const float r = rng.Range(12, 60);
        canvas.Fill(Circle(c, r), Hex(0xFFFFFF, rng.Range(0.08f, 0.2f)), 1.0f, r * 0.5f);
        canvas.Fill(Ring(c, r * 0.8f, 2), Hex(0xFFFFFF, 0.12f));
    }
}

void PaintBoxBack(Canvas& canvas)
{
    const float w = canvas.DesignWidth(), h = canvas.DesignHeight();
    const Shape box = RoundedBox({w / 2, h / 2}, w / 2 - 4, h / 2 - 4, 40);
    canvas.Fill(box,
                LinearGradient({0, 0}, {0, h}, {{0.0f, Hex(0xFFFFFF, 0.18f)}, {1.0f, Hex(0xFFFFFF, 0.4f)}}));
    canvas.Fill(Outline(box, 6), Hex(0xFFFFFF, 0.7f));
    // Inset by 10 units more than the box, with a corner radius smaller by the same 10, so both
    // corners share a centre and the gap stays even.
    canvas.Fill(Outline(RoundedBox({w / 2, h / 2}, w / 2 - 14, h / 2 - 14, 30), 2), Hex(0xFFFFFF, 0.35f));
}

namespace
{

/// A rounded wooden bar along the canvas' long axis.
void PaintBar(Canvas& canvas, bool vertical)
{
    const float w = canvas.DesignWidth(), h = canvas.DesignHeight();
    const float thick = vertical ? w : h;
    // The radius is half the inset thickness, which makes the ends fully round. The face lies 5
    // units further in and leaves a dark rim.
    const Shape bar = RoundedBox({w / 2, h / 2}, w / 2 - 2, h / 2 - 2, thick / 2 - 2);
    const Shape face = RoundedBox({w / 2, h / 2}, w / 2 - 7, h / 2 - 7, thick / 2 - 7);
    const Vec2 a = vertical ? Vec2{0, 0} : Vec2{0, 0};
    // The gradient runs across the bar, not along it, which makes the wood look rounded.
    const Vec2 b = vertical ? Vec2{w, 0} : Vec2{0, h};
    canvas.Fill(bar, Hex(0x6A3C1E));
    canvas.Fill(face,
                LinearGradient(a, b, {{0.0f, Hex(0xFFD59A)}, {0.35f, Hex(0xF2A95C)}, {1.0f, Hex(0xC9782E)}}));
    // Grain lines running along the bar, and a highlight.
    for (int i = 0; i < 3; ++i)
    {
        const float t = 0.3f + 0.2f * i;
        const Shape line =
            vertical ? Segment({w * t, 10}, {w * t, h - 10}, 2) : Segment({10, h * t}, {w - 10, h * t}, 2);
        canvas.FillClipped(line, face, Hex(0xA85E22, 0.35f));
    }
    // The highlight stops half a thickness from each end, where the round caps begin.
    const Shape shine = vertical ? Segment({w * 0.26f, thick / 2}, {w * 0.26f, h - thick / 2}, 4)
                                 : Segment({thick / 2, h * 0.24f}, {w - thick / 2, h * 0.24f}, 4);
    canvas.Fill(shine, Hex(0xFFFFFF, 0.55f));
}

} // namespace

void PaintWall(Canvas& canvas)
{
    PaintBar(canvas, true);
}

void PaintFloor(Canvas& canvas)
{
    PaintBar(canvas, false);
}

void PaintWarningLine(Canvas& canvas)
{
    const float w = canvas.DesignWidth(), h = canvas.DesignHeight();
    const float period = 64;
    // Dashes start half a period in: a width of 128 puts them at 32 and 96, so copies laid end to
    // end keep the spacing.
    for (float x = period / 2; x < w; x += period)
    {
        const Shape dash = Segment({x - 18, h / 2}, {x + 18, h / 2}, h * 0.42f);
        canvas.Fill(Offset(dash, 4), Hex(0xFF2E44, 0.35f), 1.0f, 6.0f);
        canvas.Fill(dash, Hex(0xFF3B4E));
        canvas.Fill(Segment({x - 16, h / 2 - 2}, {x + 16, h / 2 - 2}, h * 0.12f), Hex(0xFFB0B8, 0.8f));
    }
}

void PaintGuideLine(Canvas& canvas)
{
    const float w = canvas.DesignWidth(), h = canvas.DesignHeight();
    for (float y = 16; y < h; y += 32)
        canvas.Fill(Segment({w / 2, y - 8}, {w / 2, y + 8}, w * 0.36f), Hex(0xFFFFFF, 0.9f));
}

void PaintGuideDot(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    canvas.Fill(Circle({s / 2, s / 2}, s / 2 - 2), Hex(0xFFFFFF, 0.5f), 1.0f, 4.0f);
    canvas.Fill(Circle({s / 2, s / 2}, s * 0.3f), Hex(0xFFFFFF));
}

void PaintParticle(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    canvas.Fill(
        Circle({s / 2, s / 2}, s / 2),
        RadialGradient({s / 2, s / 2}, s / 2,
                       {{0.0f, Hex(0xFFFFFF)}, {0.45f, Hex(0xFFFFFF, 0.8f)}, {1.0f, Hex(0xFFFFFF, 0.0f)}}));
}

void PaintSparkle(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    const Vec2 c{s / 2, s / 2};
    canvas.Fill(Circle(c, s / 2),
                RadialGradient(c, s / 2, {{0.0f, Hex(0xFFFFFF, 0.6f)}, {1.0f, Hex(0xFFFFFF, 0.0f)}}));
    canvas.Fill(Star(c, s * 0.48f, s * 0.07f, 4), Hex(0xFFFFFF));
    canvas.Fill(Star(c, s * 0.22f, s * 0.05f, 4, PI / 4), Hex(0xFFFFFF, 0.8f));
}

void PaintStarParticle(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    // A five-pointed star standing on two points reaches 0.42 s above its centre but only about
    // 0.34 s below, so the centre sits a little under the middle.
    canvas.Fill(Offset(Star({s / 2, s * 0.53f}, s * 0.42f, s * 0.19f, 5), s * 0.04f), Hex(0xFFFFFF));
}

void PaintRingEffect(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    const Vec2 c{s / 2, s / 2};
    canvas.Fill(Ring(c, s / 2 - 16, 14), Hex(0xFFFFFF, 0.5f), 1.0f, 14.0f);
    canvas.Fill(Ring(c, s / 2 - 16, 8), Hex(0xFFFFFF));
}

void PaintGlow(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    const Vec2 c{s / 2, s / 2};
    canvas.Fill(Circle(c, s / 2), Paint(
                                      [c, s](Vec2 p)
                                      {
                                          // The clamp matters at the rim: an edge pixel's centre
                                          // can lie just outside the circle, and a negative base
                                          // with the power 2.2 would give NaN. Halfway out the
                                          // alpha is about 0.22.
                                          const float t = Clamp01(Length(p - c) / (s / 2));
                                          return Hex(0xFFFFFF, std::pow(1 - t, 2.2f));
                                      }));
}

void PaintDroplet(Canvas& canvas)
{
    const float s = canvas.DesignWidth();
    // At the triangle's base, y = 0.5 s, the circle is about 0.275 s wide to each side and the
    // triangle 0.27 s, so the sides run into the circle without a step.
    const Shape drop = Union(Circle({s / 2, s * 0.62f}, s * 0.3f),
                             Polygon({{s / 2, s * 0.06f}, {s * 0.77f, s * 0.5f}, {s * 0.23f, s * 0.5f}}));
    canvas.Fill(drop, Hex(0xFFFFFF));
}

void PaintConfetti(Canvas& canvas)
{
    const float w = canvas.DesignWidth(), h = canvas.DesignHeight();
    canvas.Fill(RoundedBox({w / 2, h / 2}, w / 2 - 1, h / 2 - 1, 3), Hex(0xFFFFFF));
}

} // namespace assetgen
