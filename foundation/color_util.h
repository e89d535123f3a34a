/** @file
 * Colour conversions between hexadecimal text, 0xAARRGGBB integers and colours.
 */
#pragma once

#include "engine/core/math_types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace foundation
{

/// A colour with 8-bit channels.
struct Color32
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr bool operator==(const Color32&) const = default;

    constexpr engine::Color ToColor() const { return engine::Color::FromBytes(r, g, b, a); }
    static Color32 FromColor(const engine::Color& c)
    {
        return {engine::Color::ToByte(c.r), engine::Color::ToByte(c.g), engine::Color::ToByte(c.b),
                engine::Color::ToByte(c.a)};
    }
};

class ColorUtil
{
public:
    /// 0xAARRGGBB of "#RRGGBB", "0xAARRGGBB", "RGB"...: a leading "0x"/"0X" or "#" is dropped,
    /// the rest read as hexadecimal (0 when it does not parse); a rest of fewer than 7
    /// characters is made opaque. A text of fewer than 2 characters answers 0.
    static std::uint32_t HexToInt(std::string_view hex);
    static Color32 IntToColor(std::uint32_t colorInt);
    static Color32 HexToColor(std::string_view hex) { return IntToColor(HexToInt(hex)); }
    static std::uint32_t ColorToInt(Color32 color);
    static std::uint32_t ColorToInt(const engine::Color& color)
    {
        return ColorToInt(Color32::FromColor(color));
    }
    /// Eight lower-case hex digits ("ff112233"), or six without `alpha`.
    static std::string IntToHex(std::uint32_t colorInt, bool alpha);
    static std::string ColorToHex(Color32 color, bool alpha) { return IntToHex(ColorToInt(color), alpha); }
    static std::string ColorToHex(const engine::Color& color, bool alpha)
    {
        return IntToHex(ColorToInt(color), alpha);
    }
    /// The largest and the middle of r, g, b above 0.85 and the smallest above 0.25.
    static bool IsLightColor(const engine::Color& color);
};

} // namespace foundation
