/*
 * Turns marked-up text into a flat list of spans, each carrying the style in force where it stood.
 * ParseMarkup walks the source from start to end and cuts a text span at each line break and
 * accepted tag; ApplyTag decides whether the bytes between "<" and ">" are a tag and updates the
 * Style. Whatever it rejects stays in the running text, so malformed markup is shown as typed.
 */
#include "engine/gui/text_markup.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace engine
{
namespace
{
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips outer whitespace first, then one pair of matching quotes. Blanks inside the quotes stay,
// and a lone or mismatched quote is kept.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

std::optional<float> ParseFloat(std::string_view s)
{
    s = Trim(s);
    if (s.empty())
        return std::nullopt;
    const std::string text(s);
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // strtof stops at the first byte it cannot use; demanding that it reached the end rejects
    // "40px" instead of reading it as 40.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return v;
}

int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The tags open at one point of the text. Colours and sizes are stacks, so a closing tag brings
// back the enclosing value; bold and italic need only a nesting depth. The kinds are tracked
// apart, so they may close in any order: "<b><i></b>" leaves italic on.
struct Style
{
    std::vector<std::optional<Color>> colors;
    std::vector<int> sizes;
    int bold = 0;
    int italic = 0;
};

/// Applies the tag `content` (between "<" and ">") to `style`; false when it is no tag.
bool ApplyTag(std::string_view content, Style& style, MarkupSpan* quad)
{
    // Lowercasing goes byte by byte, so offsets in `lower` and `content` agree: tags are matched
    // on the first, values cut from the second.
    const std::string lower = Lower(content);
    if (lower == "b")
        return ++style.bold, true;
    if (lower == "/b")
        return style.bold > 0 ? (--style.bold, true) : false;
    if (lower == "i")
        return ++style.italic, true;
    if (lower == "/i")
        return style.italic > 0 ? (--style.italic, true) : false;
    if (lower == "/color")
    {
        if (style.colors.empty())
            return false;
        style.colors.pop_back();
        return true;
    }
    if (lower == "/size")
    {
        if (style.sizes.empty())
            return false;
        style.sizes.pop_back();
        return true;
    }
    if (lower.rfind("color=", 0) == 0)
    {
        auto c = ParseMarkupColor(content.substr(6));
        if (!c)
            return false;
        style.colors.push_back(c);
        return true;
    }
    if (lower.rfind("size=", 0) == 0)
    {
        auto v = ParseFloat(content.substr(5));
        if (!v || *v <= 0.0f)
            return false;
        style.sizes.push_back(static_cast<int>(*v + 0.5f));
        return true;
    }
    if (quad && lower.rfind("quad", 0) == 0 &&
        (lower.size() == 4 || std::isspace(static_cast<unsigned char>(lower[4]))))
    {
        // Attributes separated by spaces and/or commas: "Size=40 Width=1.5", "Size=40, Width=2".
        std::string_view rest = content.substr(4);
        // "Size=40, Width=2" gives 40 and 2: the comma ends the first token and is skipped
        // together with the space. Tokens without "=", with an unknown key or with an unparsable
        // number are ignored, and the quad is still accepted with its defaults.
        std::size_t at = 0;
        while (at < rest.size())
        {
            while (at < rest.size() && (rest[at] == ' ' || rest[at] == ',' || rest[at] == '\t'))
                ++at;
            std::size_t end = at;
            while (end < rest.size() && rest[end] != ' ' && rest[end] != ',' && rest[end] != '\t')
                ++end;
            const std::string_view token = rest.substr(at, end - at);
            at = end;
            const auto eq = token.find('=');
            if (token.empty() || eq == std::string_view::npos)
                continue;
            const std::string key = Lower(token.substr(0, eq));
            const auto value = ParseFloat(token.substr(eq + 1));
            if (!value)
                continue;
            if (key == "size")
                quad->quadSize = *value;
            else if (key == "width")
                quad->quadWidth = *value;
        }
        quad->kind = MarkupSpan::Kind::Quad;
        return true;
    }
    return false;
}
} // namespace

std::optional<Color> ParseMarkupColor(std::string_view value)
{
    value = Trim(value);
    if (!value.empty() && value.front() == '#')
    {
        const std::string_view hex = value.substr(1);
        int digits[8];
        // This check also keeps the loop below within the eight slots of `digits`.
        if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8)
            return std::nullopt;
        for (std::size_t i = 0; i < hex.size(); ++i)
            if ((digits[i] = Hex(hex[i])) < 0)
                return std::nullopt;
        auto byte = [&](int i) { return static_cast<std::uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]); };
        // Repeats a single digit, d * 16 + d = d * 17, so f becomes 255 and 8 becomes 136, the
        // same as "ff" and "88".
        auto nibble = [&](int i) { return static_cast<std::uint8_t>(digits[i] * 17); };
        if (hex.size() == 3)
            return Color::FromBytes(nibble(0), nibble(1), nibble(2));
        if (hex.size() == 4)
            return Color::FromBytes(nibble(0), nibble(1), nibble(2), nibble(3));
        if (hex.size() == 6)
            return Color::FromBytes(byte(0), byte(1), byte(2));
        return Color::FromBytes(byte(0), byte(1), byte(2), byte(3));
    }
    struct Named
    {
        const char* name;
        std::uint8_t r, g, b;
    };
    static const Named s_names[] = {
        {"aqua", 0, 255, 255},        {"black", 0, 0, 0},      {"blue", 0, 0, 255},
        {"brown", 165, 42, 42},       {"cyan", 0, 255, 255},   {"darkblue", 0, 0, 160},
        {"fuchsia", 255, 0, 255},     {"green", 0, 128, 0},    {"grey", 128, 128, 128},
        {"lightblue", 173, 216, 230}, {"lime", 0, 255, 0},     {"magenta", 255, 0, 255},
        {"maroon", 128, 0, 0},        {"navy", 0, 0, 128},     {"olive", 128, 128, 0},
        {"orange", 255, 165, 0},      {"purple", 128, 0, 128}, {"red", 255, 0, 0},
        {"silver", 192, 192, 192},    {"teal", 0, 128, 128},   {"white", 255, 255, 255},
        {"yellow", 255, 255, 0},
    };
    // The table's names are lowercase and compared whole, so the value has to be lowered first.
    const std::string lower = Lower(value);
    for (const Named& n : s_names)
        if (lower == n.name)
            return Color::FromBytes(n.r, n.g, n.b);
    return std::nullopt;
}

std::vector<MarkupSpan> ParseMarkup(std::string_view source, bool richText)
{
    std::vector<MarkupSpan> spans;
    Style style;
    std::size_t textStart = 0;
    // Emits the pending text [textStart, end) with the style as it is now, so it must run before a
    // new tag's style takes over. An empty range adds nothing, hence no empty spans between
    // adjacent tags or breaks. It leaves textStart for the caller to move.
    auto flush = [&](std::size_t end)
    {
        if (end <= textStart)
            return;
        MarkupSpan span;
        span.kind = MarkupSpan::Kind::Text;
        span.text = std::string(source.substr(textStart, end - textStart));
        span.sourceBegin = textStart;
        span.sourceEnd = end;
        span.color = style.colors.empty() ? std::nullopt : style.colors.back();
        span.size = style.sizes.empty() ? 0 : style.sizes.back();
        span.bold = style.bold > 0;
        span.italic = style.italic > 0;
        spans.push_back(std::move(span));
    };

    std::size_t i = 0;
    while (i < source.size())
    {
        const char c = source[i];
        if (c == '\n')
        {
            flush(i);
            MarkupSpan br;
            br.kind = MarkupSpan::Kind::LineBreak;
            br.sourceBegin = i;
            br.sourceEnd = i + 1;
            spans.push_back(br);
            textStart = ++i;
            continue;
        }
        if (richText && c == '<')
        {
            const std::size_t close = source.find('>', i + 1);
            const std::size_t nextOpen = source.find('<', i + 1);
            // A "<" can open a tag only if its ">" comes before another "<". In "a < b <b>" the
            // first one therefore remains text and the second is still tried.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close))
            {
                MarkupSpan quad;
                quad.sourceBegin = i;
                quad.sourceEnd = close + 1;
                // The tag is tried on a copy: the text before it still has to be flushed with the
                // old style, and a rejected tag must leave `style` untouched.
                Style probe = style;
                if (ApplyTag(source.substr(i + 1, close - i - 1), probe, &quad))
                {
                    flush(i);
                    if (quad.kind == MarkupSpan::Kind::Quad)
                    {
                        quad.size = style.sizes.empty() ? 0 : style.sizes.back();
                        spans.push_back(quad);
                    }
                    style = std::move(probe);
                    // For "a<b>x</b>", "a" is flushed as [0, 1) and reading resumes at 4; "x" then
                    // comes out bold as [4, 5), and the final flush finds nothing left.
                    textStart = i = close + 1;
                    continue;
                }
            }
        }
        ++i;
    }
    flush(source.size());
    return spans;
}

} // namespace engine
