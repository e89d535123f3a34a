/** @file
 * Packing values into byte buffers at a running index: little-endian 32-bit integers and
 * floats, zero fill, and fixed-width strings (ASCII low bytes or UTF-8, zero-padded).
 * Reads past the end of a buffer throw std::out_of_range.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace foundation
{

class ByteUtil
{
public:
    using Bytes = std::vector<std::uint8_t>;

    static void PutInt(Bytes& buffer, int& i, std::int32_t value);
    static std::int32_t GetInt(const Bytes& buffer, int& i);
    static void PutFloat(Bytes& buffer, int& i, float value);
    static float GetFloat(const Bytes& buffer, int& i);
    /// Zero bytes from i up to (not including) `targetIndex`.
    static void PutZeros(Bytes& buffer, int& i, int targetIndex);
    /// Exactly `maxBytes` bytes: the string (low 8 bits of each character with `ascii`, else
    /// UTF-8), then zeros. A longer string throws std::length_error; with `ascii`, a character
    /// outside ASCII throws std::invalid_argument (its low byte would read back as another).
    static void PutString(Bytes& buffer, int& i, const std::string& str, int maxBytes, bool ascii);
    /// The bytes up to the first zero within `maxBytes` (UTF-8); advances i by `maxBytes`.
    static std::string GetString(const Bytes& buffer, int& i, int maxBytes);

private:
    static void Need(const Bytes& buffer, int i, int count);
};

} // namespace foundation
