/*
 * Counts, finds, rounds and toggles bits of 32-bit integers using plain shifts and masks.
 */
#include "foundation/bitwise_util.h"

namespace foundation
{

int BitwiseUtil::BitCount(std::uint32_t x)
{
    // Sums bits in pairs, nibbles, then bytes; the multiplication gathers the four byte counts in
    // the top byte. 0xFF becomes 0xAA, 0x44, 0x08, and the result is 8.
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    return static_cast<int>((((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

int BitwiseUtil::GetShift(std::int32_t x)
{
    for (int i = 0; i <= 30; ++i)
        if (x & (1 << i))
            return i;
    return 0;
}

std::int32_t BitwiseUtil::UpperPowerOf2(std::int32_t x)
{
    std::int32_t p = 1;
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

bool BitwiseUtil::SetFlag(std::int32_t& flags, std::int32_t flagBit, bool isTrue)
{
    const std::int32_t before = flags;
    flags = isTrue ? (flags | flagBit) : (flags & ~flagBit);
    return flags != before;
}

} // namespace foundation
