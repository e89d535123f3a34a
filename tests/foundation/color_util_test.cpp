/*
 * Checks the conversions between hex text, packed 32-bit colours and colour structs, and a test
 * for light colours. In the packed form alpha is the top byte, followed by red, green and blue.
 * The cases also pin what prefixed, short and unparsable text turns into, since HexToInt reports
 * bad input only through its value.
 */
#include "foundation/color_util.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace
{
TEST(ColorUtil, HexToInt)
{
    struct Case
    {
        const char* hex;
        std::uint32_t value;
    };
    // Six digits or fewer gain an alpha of FF, so "0x1234" gives 0xFF001234; the nine-digit case
    // gives a plain 0 with no alpha.
    for (const Case& c : {Case{"#FF8800", 0xFFFF8800u},
                          {"ff8800", 0xFFFF8800u},
                          {"0x80112233", 0x80112233u},
                          {"0X80112233", 0x80112233u},
                          {"#80112233", 0x80112233u}, // eight digits keep their own top byte
                          {"#00112233", 0x00112233u},
                          {"0x1234", 0xFF001234u},
                          {"#zzzzzz", 0xFF000000u}, // not hexadecimal: 0, made opaque
                          {"#zzzzzzzz", 0u},
                          {"0x123456789", 0u}, // does not fit 32 bits
                          {"F", 0xFF00000Fu},  // one digit: no second character to test for "x"
                          {"#F", 0xFF00000Fu},
                          {"#", 0xFF000000u}, // nothing left to parse: 0, made opaque
                          {"0x", 0xFF000000u},
                          {"", 0xFF000000u}})
    {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(ColorUtil::HexToInt(c.hex), c.value);
    }
}

TEST(ColorUtil, IntColorAndHexRoundTrip)
{
    const Color32 color = ColorUtil::IntToColor(0x80112233u);
    EXPECT_EQ(color, (Color32{0x11, 0x22, 0x33, 0x80}));
    EXPECT_EQ(ColorUtil::ColorToInt(color), 0x80112233u);
    EXPECT_EQ(ColorUtil::IntToHex(0x80112233u, true), "80112233");
    EXPECT_EQ(ColorUtil::IntToHex(0x80112233u, false), "112233");
    EXPECT_EQ(ColorUtil::ColorToHex(ColorUtil::HexToColor("#A0B0C0"), true), "ffa0b0c0");
    // 0.5 * 255 is 127.5 and the expected byte is 80 (128), so the channel is rounded, not cut
    // down to 7f.
    EXPECT_EQ(ColorUtil::ColorToHex(engine::Color{1.0f, 0.0f, 0.5f, 1.0f}, false), "ff0080");
}

TEST(ColorUtil, IsLightColor)
{
    EXPECT_TRUE(ColorUtil::IsLightColor({0.9f, 0.9f, 0.3f, 1.0f}));
    EXPECT_TRUE(ColorUtil::IsLightColor({0.3f, 0.95f, 0.9f, 1.0f})); // order of channels does not matter
    // Lowers only the smallest channel of the first passing colour, from 0.3 to 0.25; the next
    // line lowers only a large one, from 0.9 to 0.85. Each change alone is enough to fail.
    EXPECT_FALSE(ColorUtil::IsLightColor({0.9f, 0.9f, 0.25f, 1.0f}));
    EXPECT_FALSE(ColorUtil::IsLightColor({0.9f, 0.85f, 0.3f, 1.0f}));
    EXPECT_FALSE(ColorUtil::IsLightColor({0.0f, 0.0f, 0.0f, 1.0f}));
}
} // namespace
