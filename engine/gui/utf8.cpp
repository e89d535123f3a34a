/*
 * Decodes and encodes UTF-8 one code point at a time and tests code points against fixed ranges.
 * Nothing here keeps state: the caller owns the byte position that Next moves and the string that
 * Append extends. Next reads its first byte unchecked, so a decoding loop must stop once the
 * position reaches the end of the text.
 */
#include "engine/gui/utf8.h"

namespace engine::utf8
{

char32_t Next(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    int length = 0;
    char32_t cp = 0;
    if (b0 < 0x80)
    {
        ++at;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0)
        length = 2, cp = b0 & 0x1F;
    else if ((b0 & 0xF0) == 0xE0)
        length = 3, cp = b0 & 0x0F;
    else if ((b0 & 0xF8) == 0xF0)
        length = 4, cp = b0 & 0x07;
    else
    {
        ++at;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text uses up its lead byte alone, and the loop below
    // can't read beyond the view.
    if (at + static_cast<std::size_t>(length) > text.size())
    {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i)
    {
        const unsigned char b = byte(at + static_cast<std::size_t>(i));
        // The offending byte is not consumed, so the next call can decode it as the start of its
        // own character.
        if ((b & 0xC0) != 0x80)
        {
            ++at;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E0 B8 81 gives 0, then 0x38, then 0xE01.
        cp = (cp << 6) | (b & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return cp;
}

void Append(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsThai(char32_t c)
{
    return c >= 0x0E00 && c <= 0x0E7F;
}

bool IsCombining(char32_t c)
{
    if (c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E))
        return true;
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D;
}

bool BreaksBetween(char32_t c)
{
    return IsThai(c) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF);
}

bool IsSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == 0x3000;
}

} // namespace engine::utf8
