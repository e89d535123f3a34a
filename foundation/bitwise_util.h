/** @file
 * Small bit operations on 32-bit integers.
 */
#pragma once

#include <cstdint>

namespace foundation
{

/// Small bit operations.
class BitwiseUtil
{
public:
    static int BitCount(std::uint32_t x);
    static int BitCount(std::int32_t x) { return BitCount(static_cast<std::uint32_t>(x)); }
    static bool IsPowerOf2(std::int32_t x) { return x > 0 && (x & (x - 1)) == 0; }
    /// Index of the lowest set bit among bits 0..30; 0 when none.
    static int GetShift(std::int32_t x);
    /// The smallest power of two >= x, at least 1.
    static std::int32_t UpperPowerOf2(std::int32_t x);
    static bool GetFlag(std::int32_t flags, std::int32_t flagBit) { return (flags & flagBit) != 0; }
    /// Sets or clears `flagBit`; true when `flags` changed.
    static bool SetFlag(std::int32_t& flags, std::int32_t flagBit, bool isTrue);
};

} // namespace foundation
