/** @file
 * A WAV file of our own for sound tests: mono 16-bit PCM at 22050 Hz, a quiet tone of the
 * given length (the voice clock ends a clip by its length).
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace testing_support
{

inline std::string WavBytes(double seconds)
{
    constexpr std::uint32_t RATE = 22050;
    const auto samples = static_cast<std::uint32_t>(seconds * RATE);
    std::string out;
    auto u32 = [&out](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&out](std::uint16_t v)
    {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(RATE);
    u32(RATE * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(1000.0 * std::sin(i * 0.05))));
    return out;
}

} // namespace testing_support
