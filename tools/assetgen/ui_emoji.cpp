// Pictures of the emoji texts: round faces in three moods and small round picture buttons.
#include "tools/assetgen/canvas.h"
#include "tools/assetgen/paint.h"
#include "tools/assetgen/shape.h"
#include "tools/assetgen/ui_painter.h"

namespace assetgen
{
using namespace ui_colors;

// Paints from back to front, so the order of the fills matters. Mood 2 changes only the eyes and
// mood 3 only the mouth; other values get open eyes and a smile.
void PaintEmojiFace(Canvas& canvas, int mood)
{
    const Vec2 c{64, 64};
    canvas.Fill(Circle(c + Vec2{0, 4}, 58), SHADOW, 0.3f, 6.0f);
    canvas.Fill(Circle(c, 58), Hex(0xC9780A));
    // The rim spans y 6 to 122 and this disc 8 to 116, so the rim shows 2 units at the top and 6
    // at the bottom.
    canvas.Fill(Circle(c + Vec2{0, -2}, 54),
                RadialGradient(c + Vec2{-16, -22}, 84,
                               {{0.0f, Hex(0xFFF3A8)}, {0.55f, YELLOW}, {1.0f, Hex(0xF5A623)}}));
    // Eyes: open ovals, or happy arcs for mood 2.
    for (float side : {-1.0f, 1.0f})
    {
        const Vec2 eye = c + Vec2{side * 20, -12};
        // With y pointing down, 3.6 to 5.8 centres on the top of the circle, so the eye arches
        // upwards; the smile's 0.5 to 2.64 centres on the bottom.
        if (mood == 2)
            canvas.Fill(Arc(eye + Vec2{0, 4}, 10, 3.6f, 5.8f, 6), INK);
        else
        {
            canvas.Fill(Ellipse(eye, 7, 10), INK);
            canvas.Fill(Circle(eye + Vec2{-2, -4}, 3), Hex(0xFFFFFF, 0.9f));
        }
    }
    if (mood == 3)
        canvas.Fill(Ellipse(c + Vec2{0, 24}, 11, 13), INK); // surprised
    else
        canvas.Fill(Arc(c + Vec2{0, 8}, 26, 0.5f, 2.64f, 7), INK); // smile
    canvas.Fill(Ellipse(c + Vec2{-34, 12}, 9, 6), Hex(0xFF7A8A, 0.55f), 1.0f, 3.0f);
    canvas.Fill(Ellipse(c + Vec2{34, 12}, 9, 6), Hex(0xFF7A8A, 0.55f), 1.0f, 3.0f);
    canvas.Fill(Ellipse(c + Vec2{-26, -36}, 12, 6, -0.7f), Hex(0xFFFFFF, 0.75f));
}

// The glyph comes second, or the button would cover it.
void PaintEmojiButton(Canvas& canvas, Color base, Glyph glyph)
{
    PaintRoundButton(canvas, base);
    PaintGlyph(canvas, glyph);
}

} // namespace assetgen
