/*
 * Turns four 32-bit words into a repeatable number sequence. Integer and float ranges each advance
 * it by one `NextUInt`, so the same state and the same order of calls give the same results.
 */
#include "foundation/random_generator.h"

namespace foundation
{

RandomGenerator& RandomGenerator::Shared()
{
    static RandomGenerator generator(static_cast<std::uint32_t>(0x4B656C76)); // fixed until seeded
    return generator;
}

void RandomGenerator::InitState(std::uint32_t seed)
{
    // The arithmetic wraps at 32 bits. A word of 0 is followed by 1, so even seed 0 cannot produce
    // the all-zero state.
    _state[0] = seed;
    for (std::size_t i = 1; i < _state.size(); ++i)
        _state[i] = _state[i - 1] * 1812433253u + 1u;
}

bool RandomGenerator::SetState(const State& state)
{
    if (state[0] == 0 && state[1] == 0 && state[2] == 0 && state[3] == 0)
        return false;
    _state = state;
    return true;
}

std::uint32_t RandomGenerator::NextUInt()
{
    std::uint32_t t = _state[0] ^ (_state[0] << 11);
    _state[0] = _state[1];
    _state[1] = _state[2];
    _state[2] = _state[3];
    _state[3] = _state[3] ^ (_state[3] >> 19) ^ t ^ (t >> 8);
    return _state[3];
}

int RandomGenerator::Range(int min, int max)
{
    // Drawn before the bounds are compared, so equal bounds advance the sequence too.
    const std::uint32_t draw = NextUInt();
    if (min == max)
        return min;
    if (max > min)
    {
        // Widened to 64 bits because the distance between two ints can exceed an int. In the
        // reversed case below, 5 and 2 give 5, 4 or 3.
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
        return static_cast<int>(min + static_cast<std::int64_t>(draw % span));
    }
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(min) - max);
    return static_cast<int>(min - static_cast<std::int64_t>(draw % span));
}

float RandomGenerator::Value()
{
    return static_cast<float>(NextUInt() & 0x7FFFFF) / static_cast<float>(0x7FFFFF);
}

float RandomGenerator::Range(float min, float max)
{
    return min + (max - min) * Value();
}

} // namespace foundation
