/** @file
 * The random generator the utilities draw from: xorshift128 with four 32-bit state words, so
 * that a state can be saved and restored (replays, tests). Seeded like the usual linear
 * initialisation (each word = previous * 1812433253 + 1).
 */
#pragma once

#include <array>
#include <cstdint>

namespace foundation
{

class RandomGenerator
{
public:
    using State = std::array<std::uint32_t, 4>;

    explicit RandomGenerator(std::uint32_t seed = 0) { InitState(seed); }

    /// The process-wide generator behind `MathUtil` and `ToolUnit`.
    static RandomGenerator& Shared();

    void InitState(std::uint32_t seed);
    const State& GetState() const { return _state; }
    /// False (state kept) for the all-zero state, from which the generator cannot move.
    bool SetState(const State& state);

    std::uint32_t NextUInt();
    /// An integer in [min, max) (in (max, min] when max < min; min when they are equal).
    /// Always takes one draw.
    int Range(int min, int max);
    /// A float in [min, max].
    float Range(float min, float max);
    /// A float in [0, 1].
    float Value();

private:
    State _state{};
};

} // namespace foundation
