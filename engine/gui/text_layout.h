/** @file
 * `TextLayout`: where the characters of a UI text go. It parses the markup, picks a face per
 * character (main face, or the fallback that has the glyph), breaks lines (at spaces, between
 * Thai syllables and CJK characters, inside a word only when it alone is too wide), aligns
 * the lines and, when the text truncates, keeps the lines whose baseline lies inside the
 * rectangle (the glyphs' descenders may reach below it).
 *
 * Layout happens in pixels (the font size times the canvas scale factor, so glyphs are drawn
 * at the size they are shown); results are in the text's rectangle space: reference units,
 * origin at the rectangle's lower-left corner, y up.
 */
#pragma once

#include "engine/core/math_types.h"
#include "engine/gui/font.h"
#include "engine/gui/gui_types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{

struct TextSettings
{
    std::shared_ptr<Font> font;
    int fontSize = 14;
    FontStyle style = FontStyle::Normal;
    Color color = Color::Black();
    /// Pixels per reference unit (the canvas scale factor).
    float scaleFactor = 1.0f;
    /// The rectangle's size in units.
    Vec2 extents;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Break lines at the rectangle's width (else they run on).
    bool wrap = true;
    /// Drop lines that do not fit the rectangle's height (else they overflow it).
    bool truncate = true;
    float lineSpacing = 1.0f;
    bool richText = true;
};

class TextLayout
{
public:
    /// A piece of one line drawn with one face, size, style and colour.
    struct Run
    {
        std::string text;
        int face = 0;
        int pixelSize = 0;
        FontStyle style = FontStyle::Normal;
        Color color;
        int line = 0;
        /// Left edge and baseline, rect space units.
        float x = 0.0f;
        float baseline = 0.0f;
        float width = 0.0f;
        std::size_t sourceBegin = 0;
        std::size_t sourceEnd = 0;
    };
    /// A `<quad>` placeholder that was laid out.
    struct Quad
    {
        /// Byte offset of its "<" in the text.
        std::size_t sourceIndex = 0;
        /// Rect space units.
        Rect rect;
        int line = 0;
    };
    struct Line
    {
        /// Rect space units: top edge, height, baseline, left edge and width (trailing spaces
        /// not counted).
        float top = 0.0f;
        float height = 0.0f;
        float baseline = 0.0f;
        float x = 0.0f;
        float width = 0.0f;
    };

    static TextLayout Build(std::string_view text, const TextSettings& settings);
    /// Width of the text without wrapping, units.
    static float PreferredWidth(std::string_view text, const TextSettings& settings);
    /// Height of the text wrapped at `settings.extents.x` (when it wraps), untruncated, units.
    static float PreferredHeight(std::string_view text, const TextSettings& settings);

    const std::vector<Line>& Lines() const { return _lines; }
    const std::vector<Run>& Runs() const { return _runs; }
    const std::vector<Quad>& Quads() const { return _quads; }
    /// The widest line and the height of all lines, units.
    Vec2 TextSize() const { return _textSize; }
    /// Lines dropped because they did not fit.
    bool Truncated() const { return _truncated; }
    /// Rect space rectangle around every line (what a rendering of the text covers).
    Rect Bounds() const { return _bounds; }
    /// Pixels per unit the layout was made for.
    float ScaleFactor() const { return _scale; }
    const std::shared_ptr<Font>& GetFont() const { return _font; }

    /// The rectangles covered by the source bytes [begin, end), one per line they span
    /// (hyperlink areas); rect space units.
    std::vector<Rect> RangeRects(std::size_t begin, std::size_t end) const;

private:
    static TextLayout Make(std::string_view text, const TextSettings& settings, bool unboundedWidth,
                           bool unboundedHeight);

    std::vector<Line> _lines;
    std::vector<Run> _runs;
    std::vector<Quad> _quads;
    Vec2 _textSize;
    Rect _bounds;
    bool _truncated = false;
    float _scale = 1.0f;
    std::shared_ptr<Font> _font;
};

} // namespace engine
