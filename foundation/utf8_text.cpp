/*
 * Cuts, repairs and trims UTF-8 text without splitting valid characters. `DecodeOne` is the single
 * judge of what is valid: `ReplaceInvalid` and `Trim` call it going forward, and `DecodeLast` uses
 * it to read backwards from the end. `ChunkLength` looks only at continuation bits and does not
 * validate.
 */
#include "foundation/utf8_text.h"

namespace foundation
{

namespace
{
bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

/// Decodes one sequence at `text[pos]`; returns its length, or 0 when it is invalid.
std::size_t DecodeOne(std::string_view text, std::size_t pos, char32_t& out)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
    {
        out = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0)
    {
        length = 2;
        value = lead & 0x1F;
        // The smallest value that needs this length; anything below it is an overlong encoding and
        // is refused further down.
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(c))
            return 0;
        // Each continuation byte adds six bits: E2 82 AC builds 0x2, 0x82, then 0x20AC.
        value = (value << 6) | (c & 0x3F);
    }
    // Also refuses values above the Unicode range and UTF-16 surrogates. `out` is written only on
    // success.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    out = value;
    return length;
}

/// Decodes the code point that ends at `end` (exclusive); returns its length or 0.
std::size_t DecodeLast(std::string_view text, std::size_t end, char32_t& out)
{
    std::size_t start = end;
    while (start > 0 && end - start < 4)
    {
        --start;
        if (!IsContinuation(static_cast<unsigned char>(text[start])))
            break;
    }
    if (start == end)
        return 0;
    const std::size_t length = DecodeOne(text, start, out);
    // The sequence must reach exactly to `end`. For "A" followed by a stray 0x80 the walk back
    // stops at "A", whose length 1 does not cover both bytes, so the result is 0.
    return length == end - start ? length : 0;
}
} // namespace

std::size_t Utf8Text::ChunkLength(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // A sequence is at most 4 bytes long, so a boundary lies within the last 4 positions.
    for (std::size_t n = maxBytes; n > 0 && maxBytes - n < 4; --n)
    {
        // `text[n]` is the first byte after the cut and must start a character. With 61 E2 82 AC
        // and a limit of 3, the cut moves back to 1.
        if (!IsContinuation(static_cast<unsigned char>(text[n])))
            return n;
    }
    // No boundary was found, because the text is malformed or the limit is smaller than its first
    // character. Cutting at the limit still lets a caller with a nonzero limit advance.
    return maxBytes;
}

std::string Utf8Text::ReplaceInvalid(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
    {
        char32_t c = 0;
        const std::size_t length = DecodeOne(text, pos, c);
        if (length == 0)
        {
            out += REPLACEMENT;
            // Stepping over the bad byte first guarantees progress, whatever it was.
            ++pos;
            // The continuation bytes of a broken sequence go with it, as one replacement.
            while (pos < text.size() && IsContinuation(static_cast<unsigned char>(text[pos])))
                ++pos;
            continue;
        }
        out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

bool Utf8Text::IsWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view Utf8Text::Trim(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size())
    {
        char32_t c = 0;
        const std::size_t length = DecodeOne(text, begin, c);
        // An invalid byte counts as content and ends the trimming on this side.
        if (length == 0 || !IsWhiteSpace(c))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    // For text that is all whitespace `begin` has already reached the end, so this loop is skipped
    // and the result is empty.
    while (end > begin)
    {
        char32_t c = 0;
        const std::size_t length = DecodeLast(text, end, c);
        if (length == 0 || !IsWhiteSpace(c))
            break;
        end -= length;
    }
    // The result points into the caller's text and must not outlive it.
    return text.substr(begin, end - begin);
}

} // namespace foundation
