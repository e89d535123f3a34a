/*
 * Turns hexadecimal text into packed 32-bit colours and back, with alpha in the top byte, followed
 * by red, green and blue. Text goes through HexToInt, which strips a prefix and leaves the digits
 * to ParseHex, while IntToColor and ColorToInt are exact inverses between the packed form and byte
 * channels. No state is kept, and text that does not parse counts as 0 instead of raising an
 * error.
 */
#include "foundation/color_util.h"

#include <algorithm>
#include <cstdio>

namespace foundation
{

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// An unsigned 32-bit hexadecimal number with optional surrounding white space.
bool ParseHex(std::string_view text, std::uint32_t& out)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    std::uint64_t value = 0;
    for (char c : text)
    {
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Testing after each digit keeps the 64-bit value from ever wrapping, however long the
        // text is; leading zeros do no harm.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}
} // namespace

std::uint32_t ColorUtil::HexToInt(std::string_view hex)
{
    // A text too short for "0x" can still start with "#"; what is left may be empty, which
    // parses as 0 and is made opaque below like any other short text.
    if (hex.size() >= 2 && (hex[1] == 'x' || hex[1] == 'X'))
        hex.remove_prefix(2);
    else if (!hex.empty() && hex[0] == '#')
        hex.remove_prefix(1);
    std::uint32_t value = 0;
    if (!ParseHex(hex, value))
        value = 0;
    // "112233" has 6 characters and becomes 0xFF112233, while "80112233" keeps its own alpha of
    // 0x80.
    if (hex.size() < 7)
        value |= 0xFF000000u;
    return value;
}

Color32 ColorUtil::IntToColor(std::uint32_t colorInt)
{
    // Each cast keeps the low 8 bits: for 0x80112233 the shift by 16 gives 0x8011, and r becomes
    // 0x11.
    return {static_cast<std::uint8_t>(colorInt >> 16), static_cast<std::uint8_t>(colorInt >> 8),
            static_cast<std::uint8_t>(colorInt), static_cast<std::uint8_t>(colorInt >> 24)};
}

std::uint32_t ColorUtil::ColorToInt(Color32 color)
{
    return (static_cast<std::uint32_t>(color.a) << 24) | (static_cast<std::uint32_t>(color.r) << 16) |
           (static_cast<std::uint32_t>(color.g) << 8) | color.b;
}

std::string ColorUtil::IntToHex(std::uint32_t colorInt, bool alpha)
{
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "%08x", colorInt);
    return alpha ? std::string(buffer) : std::string(buffer + 2);
}

bool ColorUtil::IsLightColor(const engine::Color& color)
{
    float channels[3] = {color.r, color.g, color.b};
    // Ascending order puts the smallest channel first: (0.9, 0.3, 0.9) is light, but (1.0, 0.9,
    // 0.2) fails on its 0.2.
    std::sort(channels, channels + 3);
    return channels[2] > 0.85f && channels[0] > 0.25f && channels[1] > 0.85f;
}

} // namespace foundation
