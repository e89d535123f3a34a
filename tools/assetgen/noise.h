/** @file
 * Deterministic randomness for the generator: a seeded generator and smooth value noise.
 *
 * Nothing here reads the clock or the standard library's distributions (whose results differ
 * between library versions), so the same seed gives the same bytes on every build.
 */
#pragma once

#include "tools/assetgen/raster_types.h"

#include <cstdint>

namespace assetgen
{

/// SplitMix64: small, fast and well mixed.
class Rng
{
public:
    explicit Rng(uint64_t seed) : _state(seed) {}

    uint64_t Next();
    /// Uniform in [0, 1).
    float Unit();
    /// Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    /// Uniform integer in [lo, hi].
    int Int(int lo, int hi);

private:
    uint64_t _state;
};

/// A well-mixed 32-bit hash of a lattice point and a seed.
uint32_t Hash2(int x, int y, uint32_t seed);
/// Smooth value noise in 0..1 with unit lattice spacing.
float ValueNoise(Vec2 p, uint32_t seed);
/// Fractal sum of `octaves` noise layers (each twice the frequency, half the weight), 0..1.
float Fbm(Vec2 p, int octaves, uint32_t seed);

} // namespace assetgen
