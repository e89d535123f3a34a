/*
 * Lays out marked-up UTF-8 text into lines, runs and quads. Builder cuts the text into measured
 * pieces and fills lines with them greedily, working in pixels; TextLayout::Make then computes
 * line metrics, truncates, aligns, and converts to units with y pointing up from the rectangle's
 * bottom. Pieces and runs carry offsets into the source string, and pieces join only where the
 * source is contiguous, which lets RangeRects map a source range back to places on screen. The
 * preferred sizes come from the same path with one or both bounds lifted.
 */
#include "engine/gui/text_layout.h"

#include "engine/gui/text_markup.h"
#include "engine/gui/utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine
{
namespace
{
/// Thai vowels written before their consonant: no break after them.
bool IsLeadingVowel(char32_t c)
{
    return c >= 0x0E40 && c <= 0x0E44;
}
/// Thai vowels and signs that follow a syllable: no break before them.
bool IsTrailingSign(char32_t c)
{
    return c == 0x0E30 || c == 0x0E32 || c == 0x0E33 || c == 0x0E45 || c == 0x0E46;
}

// Markup can add bold or italic to the base style but cannot take either away.
FontStyle StyleOf(FontStyle base, bool bold, bool italic)
{
    bold = bold || base == FontStyle::Bold || base == FontStyle::BoldAndItalic;
    italic = italic || base == FontStyle::Italic || base == FontStyle::BoldAndItalic;
    if (bold && italic)
        return FontStyle::BoldAndItalic;
    if (bold)
        return FontStyle::Bold;
    if (italic)
        return FontStyle::Italic;
    return FontStyle::Normal;
}

// The unit of line filling: a stretch of text or spaces with one face and pixel size, a
// placeholder, or a forced break. Quads and breaks leave `text` empty. For text and spaces, byte n
// of `text` is byte sourceBegin + n of the source.
struct Piece
{
    enum class Kind
    {
        Text,
        Space,
        Quad,
        Break,
    };
    Kind kind = Kind::Text;
    std::string text;
    std::size_t sourceBegin = 0;
    std::size_t sourceEnd = 0;
    int face = 0;
    int pixelSize = 0;
    FontStyle style = FontStyle::Normal;
    Color color;
    float width = 0.0f;      ///< pixels
    float quadHeight = 0.0f; ///< pixels
    /// A line may break between the previous piece and this one.
    bool breakBefore = true;
    float x = 0.0f; ///< pixels from the line's start, once placed
};

// Keeps references to the settings and their font, so both must outlive it and the font must not
// be null; Make fills in the default font beforehand.
class Builder
{
public:
    Builder(const TextSettings& s, bool unboundedWidth) : _s(s), _font(*s.font)
    {
        // Set before PixelSize is called, which multiplies by it. A scale of zero or less counts
        // as 1.
        _scale = s.scaleFactor > 0.0f ? s.scaleFactor : 1.0f;
        _defaultPx = PixelSize(s.fontSize);
        // An infinite limit switches wrapping off without a special case in Fill.
        _limit = (s.wrap && !unboundedWidth) ? s.extents.x * _scale : std::numeric_limits<float>::infinity();
    }

    // Rounds to whole pixels, at least 1: size 14 at scale 1.25 is 17.5 and becomes 18.
    int PixelSize(int size) const { return std::max(1, static_cast<int>(std::lround(size * _scale))); }
    int DefaultPx() const { return _defaultPx; }
    float Limit() const { return _limit; }

    // Cuts the text into pieces and decides where lines may break. `prev` is the last base
    // character, with 0 meaning none; `prevGlue` is true at the start of the text and after a
    // forced break, where a wrap would only produce an empty line.
    std::vector<Piece> MakePieces(std::string_view text)
    {
        std::vector<Piece> pieces;
        char32_t prev = 0;
        bool prevGlue = true; // start of text: nothing to break from
        for (const MarkupSpan& span : ParseMarkup(text, _s.richText))
        {
            if (span.kind == MarkupSpan::Kind::LineBreak)
            {
                Piece p;
                p.kind = Piece::Kind::Break;
                p.sourceBegin = span.sourceBegin;
                p.sourceEnd = span.sourceEnd;
                pieces.push_back(p);
                prev = 0;
                prevGlue = true;
                continue;
            }
            const int px = PixelSize(span.size > 0 ? span.size : _s.fontSize);
            if (span.kind == MarkupSpan::Kind::Quad)
            {
                Piece p;
                p.kind = Piece::Kind::Quad;
                p.sourceBegin = span.sourceBegin;
                p.sourceEnd = span.sourceEnd;
                const float size = span.quadSize > 0.0f
                                       ? span.quadSize
                                       : static_cast<float>(span.size > 0 ? span.size : _s.fontSize);
                // Size 20 with a quadWidth of 1.5 at scale 2 gives a quad 40 pixels high and 60
                // wide.
                p.quadHeight = size * _scale;
                p.width = size * span.quadWidth * _scale;
                p.pixelSize = px;
                p.breakBefore = !prevGlue;
                pieces.push_back(p);
                // With `prev` at 0 and glue off, the text after a quad may start a new line; a
                // quad can thus wrap on either side.
                prev = 0;
                prevGlue = false;
                continue;
            }
            const FontStyle style = StyleOf(_s.style, span.bold, span.italic);
            const Color color = span.color ? *span.color : _s.color;
            std::size_t at = 0;
            while (at < span.text.size())
            {
                // One cluster: a base character and the marks drawn on it.
                const std::size_t begin = at;
                const char32_t base = utf8::Next(span.text, at);
                std::size_t end = at;
                while (end < span.text.size())
                {
                    std::size_t probe = end;
                    // Looks one character ahead and moves on only if it is a mark, so a base and
                    // its marks are never put in separate pieces.
                    if (!utf8::IsCombining(utf8::Next(span.text, probe)))
                        break;
                    end = probe;
                }
                at = end;
                const bool space = utf8::IsSpace(base);
                const int face = space ? 0 : _font.FaceFor(base);
                bool breakBefore = false;
                if (!prevGlue)
                {
                    // Spaces, the position after a space or quad, and the position after a hyphen
                    // allow a break. Otherwise both neighbours must belong to writing that breaks
                    // between characters, with the Thai vowel rules as exceptions. In "a-b" the
                    // pieces are "a-" and "b".
                    if (space || utf8::IsSpace(prev) || prev == 0)
                        breakBefore = true;
                    else if (prev == U'-')
                        breakBefore = true;
                    else if (utf8::BreaksBetween(prev) && utf8::BreaksBetween(base))
                        breakBefore = !IsLeadingVowel(prev) && !IsTrailingSign(base);
                }
                Piece* last = pieces.empty() ? nullptr : &pieces.back();
                const Piece::Kind kind = space ? Piece::Kind::Space : Piece::Kind::Text;
                // Requiring adjoining source offsets keeps a removed tag from hiding inside a
                // piece, which would shift every later offset. A change of style inside a word
                // starts a new piece with breakBefore false, so Fill still treats the word as one.
                const bool extend = last && !breakBefore && !prevGlue && last->kind == kind &&
                                    last->face == face && last->pixelSize == px && last->style == style &&
                                    last->color == color && last->sourceEnd == span.sourceBegin + begin;
                // Spaces count as breakable, so the test above never joins them; this one does,
                // ignoring style and colour.
                const bool extendSpace = last && space && last->kind == Piece::Kind::Space &&
                                         last->pixelSize == px && last->sourceEnd == span.sourceBegin + begin;
                if (extend || extendSpace)
                {
                    last->text.append(span.text, begin, end - begin);
                    last->sourceEnd = span.sourceBegin + end;
                }
                else
                {
                    Piece p;
                    p.kind = kind;
                    p.text = span.text.substr(begin, end - begin);
                    p.sourceBegin = span.sourceBegin + begin;
                    p.sourceEnd = span.sourceBegin + end;
                    p.face = face;
                    p.pixelSize = px;
                    p.style = style;
                    p.color = color;
                    p.breakBefore = prevGlue ? false : breakBefore;
                    pieces.push_back(std::move(p));
                }
                prev = base;
                prevGlue = false;
            }
        }
        // Measured only now, because pieces may have grown until the last cluster was read.
        for (Piece& p : pieces)
            if (p.kind == Piece::Kind::Text || p.kind == Piece::Kind::Space)
                p.width = Measure(p);
        return pieces;
    }

    float Measure(const Piece& p) const
    {
        std::string text = p.text;
        // Tabs are measured as single spaces. The swap is byte for byte and touches only the copy,
        // so offsets hold.
        std::replace(text.begin(), text.end(), '\t', ' ');
        return static_cast<float>(_font.Measure(text, p.face, p.pixelSize, p.style));
    }

    /// Splits `p` so that its first part is at most `room` pixels wide (one cluster at least).
    std::pair<Piece, Piece> Split(const Piece& p, float room) const
    {
        std::vector<std::size_t> ends;
        std::size_t at = 0;
        while (at < p.text.size())
        {
            utf8::Next(p.text, at);
            while (at < p.text.size())
            {
                std::size_t probe = at;
                if (!utf8::IsCombining(utf8::Next(p.text, probe)))
                    break;
                at = probe;
            }
            ends.push_back(at);
        }
        // Taking the first cluster even when it is too wide guarantees that each split makes
        // progress.
        std::size_t cut = ends.front();
        for (std::size_t e : ends)
        {
            // The full text is not tried as a head, so the tail keeps something whenever there is
            // more than one cluster.
            if (e == p.text.size())
                break;
            Piece head = p;
            head.text = p.text.substr(0, e);
            if (Measure(head) > room)
                break;
            cut = e;
        }
        Piece head = p;
        Piece tail = p;
        head.text = p.text.substr(0, cut);
        head.sourceEnd = p.sourceBegin + cut;
        tail.text = p.text.substr(cut);
        tail.sourceBegin = p.sourceBegin + cut;
        // The tail starts a new line, so a break before it is allowed by definition.
        tail.breakBefore = true;
        head.width = Measure(head);
        tail.width = Measure(tail);
        return {head, tail};
    }

    /// Fills lines with the pieces.
    std::vector<std::vector<Piece>> Fill(std::vector<Piece> pieces) const
    {
        std::vector<std::vector<Piece>> lines;
        std::vector<Piece> line;
        float x = 0.0f;
        bool content = false;
        bool wrapped = false;
        auto finish = [&](bool byWrap)
        {
            lines.push_back(std::move(line));
            line.clear();
            x = 0.0f;
            content = false;
            wrapped = byWrap;
        };
        auto place = [&](Piece p)
        {
            p.x = x;
            x += p.width;
            if (p.kind != Piece::Kind::Space)
                content = true;
            line.push_back(std::move(p));
        };

        std::size_t i = 0;
        while (i < pieces.size())
        {
            if (pieces[i].kind == Piece::Kind::Break)
            {
                finish(false);
                ++i;
                continue;
            }
            if (pieces[i].kind == Piece::Kind::Space)
            {
                // Spaces at the head of a wrapped line are dropped, while those after a forced
                // break stay as indentation. A space never causes a wrap itself; at a line's end
                // it may run past the limit.
                if (!(wrapped && !content))
                    place(pieces[i]);
                ++i;
                continue;
            }
            // A word: pieces that no line break may separate.
            std::size_t j = i + 1;
            while (j < pieces.size() && !pieces[j].breakBefore && pieces[j].kind != Piece::Kind::Break &&
                   pieces[j].kind != Piece::Kind::Space)
                ++j;
            float wordWidth = 0.0f;
            for (std::size_t k = i; k < j; ++k)
                wordWidth += pieces[k].width;
            // With a limit of 100 and 70 used, a word of 40 moves to the next line. A line holding
            // only spaces is not ended, and the 0.01 absorbs float rounding.
            if (content && x + wordWidth > _limit + 0.01f)
                finish(true);
            if (wordWidth <= _limit + 0.01f || x + wordWidth <= _limit + 0.01f)
            {
                for (std::size_t k = i; k < j; ++k)
                    place(pieces[k]);
                i = j;
                continue;
            }
            // Too wide for a line of its own: break inside the word.
            for (std::size_t k = i; k < j; ++k)
            {
                Piece p = pieces[k];
                // Each round places the rest, starts a new line or splits. A piece of 250 pixels
                // with a limit of 100 and clusters of 10 becomes 100, 100 and 50 on three lines.
                while (true)
                {
                    const float room = _limit - x;
                    if (p.width <= room + 0.01f)
                    {
                        place(p);
                        break;
                    }
                    // Quads cannot be split, and less than a pixel left on a used line is not
                    // worth splitting for; both go to a fresh line first.
                    if (p.kind == Piece::Kind::Quad || (room < 1.0f && content))
                    {
                        // A quad wider than the limit is placed on its own line all the same, as
                        // ending an empty line would gain nothing.
                        if (content)
                            finish(true);
                        if (p.kind == Piece::Kind::Quad || p.width <= _limit + 0.01f)
                        {
                            place(p);
                            break;
                        }
                    }
                    auto [head, tail] = Split(p, _limit - x);
                    // A single cluster wider than the line cannot be divided, so it is placed and
                    // overhangs.
                    if (head.text.empty() || tail.text.empty())
                    {
                        place(p);
                        break;
                    }
                    place(head);
                    finish(true);
                    p = tail;
                }
            }
            i = j;
        }
        // A trailing break adds an empty last line, so "a" plus a break yields two lines. Text
        // that produced no pieces still gets one line.
        if (!line.empty() || lines.empty() || (!pieces.empty() && pieces.back().kind == Piece::Kind::Break))
            lines.push_back(std::move(line));
        return lines;
    }

private:
    const TextSettings& _s;
    const Font& _font;
    float _scale = 1.0f;
    int _defaultPx = 1;
    float _limit = 0.0f;
};
} // namespace

// Unbounded width disables wrapping and horizontal alignment, and unbounded height disables
// truncation and vertical alignment; the preferred sizes use these to measure the text free of its
// rectangle.
TextLayout TextLayout::Make(std::string_view text, const TextSettings& settings, bool unboundedWidth,
                            bool unboundedHeight)
{
    TextLayout out;
    out._font = settings.font ? settings.font : Font::Default();
    TextSettings s = settings;
    s.font = out._font;
    out._scale = s.scaleFactor > 0.0f ? s.scaleFactor : 1.0f;
    // Returned with font and scale set but without lines, so callers must cope with an empty
    // layout.
    if (text.empty() || out._font->IsEmpty())
        return out;
    const Font& font = *out._font;
    Builder builder(s, unboundedWidth);
    const float scale = out._scale;
    std::vector<std::vector<Piece>> lines = builder.Fill(builder.MakePieces(text));

    // Line metrics, pixels from the top of the block.
    struct Metric
    {
        float top, height, ascent, width;
    };
    std::vector<Metric> metrics;
    const int defaultPx = builder.DefaultPx();
    const float boxHeight = s.extents.y * scale;
    float y = 0.0f;
    for (const auto& line : lines)
    {
        float ascent = 0.0f, descent = 0.0f, skip = 0.0f;
        bool any = false;
        for (const Piece& p : line)
        {
            if (p.kind == Piece::Kind::Quad)
                continue;
            ascent = std::max(ascent, static_cast<float>(font.Ascent(p.pixelSize)));
            // Descents are negative, so the lowest is found with min and the full extent of a line
            // is ascent minus descent.
            descent = std::min(descent, static_cast<float>(font.Descent(p.pixelSize)));
            skip = std::max(skip, static_cast<float>(font.LineSkip(p.pixelSize)));
            any = true;
        }
        // Empty lines and lines of quads alone take the default font's metrics, so they keep a
        // normal height.
        if (!any)
        {
            ascent = static_cast<float>(font.Ascent(defaultPx));
            descent = static_cast<float>(font.Descent(defaultPx));
            skip = static_cast<float>(font.LineSkip(defaultPx));
        }
        for (const Piece& p : line)
            if (p.kind == Piece::Kind::Quad)
                ascent = std::max(ascent, static_cast<float>(font.Descent(defaultPx)) + p.quadHeight);
        const float height = std::max(skip, ascent - descent) * s.lineSpacing;
        float width = 0.0f;
        for (const Piece& p : line)
            if (p.kind != Piece::Kind::Space)
                width = p.x + p.width;
        // Truncation keeps the lines whose baseline lies inside the rectangle.
        if (s.truncate && !unboundedHeight && y + ascent > boxHeight + 0.5f)
        {
            out._truncated = true;
            // Stops at the first line that fails, dropping all later ones; if it is the first
            // line, none remain.
            break;
        }
        metrics.push_back({y, height, ascent, width});
        y += height;
    }
    // Drops the truncated lines so that line li and metric li stay a pair below.
    lines.resize(metrics.size());

    const float blockHeight = y;
    // Space left over is shared out by the fraction: box 100, block 60 and fraction 0.5 give 20.
    // An overflowing block gives a negative offset and sticks out above as well as below.
    const float offsetY = unboundedHeight ? 0.0f : (boxHeight - blockHeight) * VerticalFraction(s.alignment);
    const float hFraction = HorizontalFraction(s.alignment);
    float widest = 0.0f;
    float minX = std::numeric_limits<float>::infinity();
    float maxX = -std::numeric_limits<float>::infinity();
    const float rectTop = s.extents.y; // units
    for (std::size_t li = 0; li < lines.size(); ++li)
    {
        const Metric& m = metrics[li];
        const float offsetX = unboundedWidth ? 0.0f : (s.extents.x * scale - m.width) * hFraction;
        Line line;
        // Turns pixels measured downwards into units measured upwards. With a height of 50 units,
        // scale 2, offset 20 and top 0, the line's top is 50 - 20 / 2 = 40.
        line.top = rectTop - (offsetY + m.top) / scale;
        line.height = m.height / scale;
        line.baseline = rectTop - (offsetY + m.top + m.ascent) / scale;
        line.x = offsetX / scale;
        line.width = m.width / scale;
        out._lines.push_back(line);
        widest = std::max(widest, m.width);
        minX = std::min(minX, line.x);
        maxX = std::max(maxX, line.x + line.width);

        for (const Piece& p : lines[li])
        {
            if (p.kind == Piece::Kind::Quad)
            {
                Quad q;
                q.sourceIndex = p.sourceBegin;
                q.line = static_cast<int>(li);
                q.rect = {(offsetX + p.x) / scale,
                          line.baseline + static_cast<float>(font.Descent(defaultPx)) / scale,
                          p.width / scale, p.quadHeight / scale};
                out._quads.push_back(q);
                continue;
            }
            Run* last = out._runs.empty() ? nullptr : &out._runs.back();
            // Neighbouring pieces become one run when they look alike and adjoin in the source.
            // Spaces may differ in colour, since the run's colour does not show on them, but not
            // in style, which affects their width.
            if (last && last->line == static_cast<int>(li) && last->face == p.face &&
                last->pixelSize == p.pixelSize && last->style == p.style &&
                (last->color == p.color || p.kind == Piece::Kind::Space) && last->sourceEnd == p.sourceBegin)
            {
                last->text += p.text;
                // Computed from the run's start to the piece's end, so it agrees with the
                // positions Fill assigned.
                last->width = (offsetX + p.x + p.width) / scale - last->x;
                last->sourceEnd = p.sourceEnd;
                continue;
            }
            Run r;
            r.text = p.text;
            r.face = p.face;
            r.pixelSize = p.pixelSize;
            r.style = p.style;
            r.color = p.color;
            r.line = static_cast<int>(li);
            r.x = (offsetX + p.x) / scale;
            r.baseline = line.baseline;
            r.width = p.width / scale;
            r.sourceBegin = p.sourceBegin;
            r.sourceEnd = p.sourceEnd;
            out._runs.push_back(std::move(r));
        }
    }
    out._textSize = {widest / scale, blockHeight / scale};
    if (!out._lines.empty())
    {
        const float top = out._lines.front().top;
        const float bottom = out._lines.back().top - out._lines.back().height;
        out._bounds = {minX, bottom, std::max(0.0f, maxX - minX), top - bottom};
    }
    return out;
}

TextLayout TextLayout::Build(std::string_view text, const TextSettings& settings)
{
    return Make(text, settings, false, false);
}

float TextLayout::PreferredWidth(std::string_view text, const TextSettings& settings)
{
    return Make(text, settings, true, true).TextSize().x;
}

float TextLayout::PreferredHeight(std::string_view text, const TextSettings& settings)
{
    // Without wrapping the rectangle's width has no say in the height, so it is lifted too.
    return Make(text, settings, !settings.wrap, true).TextSize().y;
}

// Returns at most one rectangle per line for the source bytes from `begin` up to but not including
// `end`. Each spans the leftmost to the rightmost hit on its line, at the line's full height;
// lines without a hit are left out.
std::vector<Rect> TextLayout::RangeRects(std::size_t begin, std::size_t end) const
{
    std::vector<Rect> out;
    if (end <= begin || !_font)
        return out;
    for (std::size_t li = 0; li < _lines.size(); ++li)
    {
        float x0 = std::numeric_limits<float>::infinity();
        float x1 = -std::numeric_limits<float>::infinity();
        for (std::size_t ri = 0; ri < _runs.size(); ++ri)
        {
            const Run& r = _runs[ri];
            if (r.line != static_cast<int>(li) || r.sourceEnd <= begin || r.sourceBegin >= end)
                continue;
            // Clips the range to the run as offsets into its text. A run covering 10..20 and a
            // range of 12..15 give a = 2 and b = 5.
            const std::size_t a = std::max(begin, r.sourceBegin) - r.sourceBegin;
            std::size_t b = std::min(end, r.sourceEnd) - r.sourceBegin;
            // Spaces where the line wraps are not part of what is shown.
            const bool lastOfLine = ri + 1 == _runs.size() || _runs[ri + 1].line != r.line;
            if (lastOfLine)
                while (b > a && (r.text[b - 1] == ' ' || r.text[b - 1] == '\t'))
                    --b;
            if (b <= a)
                continue;
            const float left =
                a == 0 ? 0.0f
                       : _font->Measure(std::string_view(r.text).substr(0, a), r.face, r.pixelSize, r.style) /
                             _scale;
            // At the run's end the stored width is used, which saves measuring the whole text
            // again.
            const float right = b >= r.text.size() ? r.width
                                                   : _font->Measure(std::string_view(r.text).substr(0, b),
                                                                    r.face, r.pixelSize, r.style) /
                                                         _scale;
            x0 = std::min(x0, r.x + left);
            x1 = std::max(x1, r.x + right);
        }
        for (const Quad& q : _quads)
            if (q.line == static_cast<int>(li) && q.sourceIndex >= begin && q.sourceIndex < end)
            {
                x0 = std::min(x0, q.rect.xMin());
                x1 = std::max(x1, q.rect.xMax());
            }
        // Without a hit x0 is still plus infinity and x1 minus infinity, so this is false.
        if (x1 >= x0)
        {
            const Line& line = _lines[li];
            out.push_back({x0, line.top - line.height, x1 - x0, line.height});
        }
    }
    return out;
}

} // namespace engine
