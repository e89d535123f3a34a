/*
 * Packs and unpacks values at an index that each successful call moves past the field it handled.
 * Need checks the whole range before any byte is touched, so a failed call leaves both buffer and
 * index as they were. Buffers are never grown: the caller sizes them beforehand and reads fields
 * back in the order and widths they were written.
 */
#include "foundation/byte_util.h"

#include <bit>
#include <stdexcept>

namespace foundation
{

void ByteUtil::Need(const Bytes& buffer, int i, int count)
{
    // The signs are tested before the casts, and the sum is made in size_t so that it cannot
    // overflow int.
    if (i < 0 || count < 0 || static_cast<std::size_t>(i) + static_cast<std::size_t>(count) > buffer.size())
        throw std::out_of_range("ByteUtil: " + std::to_string(count) + " bytes at " + std::to_string(i) +
                                " pass the buffer's end " + std::to_string(buffer.size()));
}

void ByteUtil::PutInt(Bytes& buffer, int& i, std::int32_t value)
{
    Need(buffer, i, 4);
    const auto u = static_cast<std::uint32_t>(value);
    // Shifting fixes the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01.
    for (int b = 0; b < 4; ++b)
        buffer[static_cast<std::size_t>(i + b)] = static_cast<std::uint8_t>(u >> (8 * b));
    i += 4;
}

std::int32_t ByteUtil::GetInt(const Bytes& buffer, int& i)
{
    Need(buffer, i, 4);
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b)
        u |= static_cast<std::uint32_t>(buffer[static_cast<std::size_t>(i + b)]) << (8 * b);
    i += 4;
    return static_cast<std::int32_t>(u);
}

void ByteUtil::PutFloat(Bytes& buffer, int& i, float value)
{
    // Stores the bit pattern instead of a converted number, so GetFloat restores the same bits.
    PutInt(buffer, i, std::bit_cast<std::int32_t>(value));
}

float ByteUtil::GetFloat(const Bytes& buffer, int& i)
{
    return std::bit_cast<float>(GetInt(buffer, i));
}

void ByteUtil::PutZeros(Bytes& buffer, int& i, int targetIndex)
{
    // A target at or behind the index is a no-op; the index never moves back.
    if (targetIndex <= i)
        return;
    Need(buffer, i, targetIndex - i);
    std::fill(buffer.begin() + i, buffer.begin() + targetIndex, std::uint8_t{0});
    i = targetIndex;
}

void ByteUtil::PutString(Bytes& buffer, int& i, const std::string& str, int maxBytes, bool ascii)
{
    // std::string holds UTF-8: a character is a code point, its "low 8 bits" its byte when ASCII.
    if (ascii)
    {
        for (unsigned char c : str)
            if (c >= 0x80)
                throw std::invalid_argument("string is not ASCII, str=" + str);
    }
    if (static_cast<int>(str.size()) > maxBytes)
        throw std::length_error("string is too long, str=" + str +
                                " str.Length=" + std::to_string(str.size()) +
                                (ascii ? "" : " convertBytes.Length=" + std::to_string(str.size())) +
                                " maxBytes=" + std::to_string(maxBytes));
    Need(buffer, i, maxBytes);
    // The flag ascii affects only the checks above; the bytes copied are the same either way. "ab"
    // with maxBytes 4 gives 61 62 00 00 and moves i by 4.
    std::copy(str.begin(), str.end(), buffer.begin() + i);
    std::fill(buffer.begin() + i + static_cast<int>(str.size()), buffer.begin() + i + maxBytes,
              std::uint8_t{0});
    i += maxBytes;
}

std::string ByteUtil::GetString(const Bytes& buffer, int& i, int maxBytes)
{
    Need(buffer, i, maxBytes);
    int end = i;
    // The width also bounds the scan, since a string that fills its field has no terminating zero.
    // A string with an embedded zero reads back cut at that zero.
    while (end < i + maxBytes && buffer[static_cast<std::size_t>(end)] != 0)
        ++end;
    std::string s(buffer.begin() + i, buffer.begin() + end);
    i += maxBytes;
    return s;
}

} // namespace foundation
