/** @file
 * Seeded generator and value noise.
 */
#include "tools/assetgen/noise.h"

#include <cmath>

namespace assetgen
{

// Gives repeatable numbers in two ways. Rng carries state, so its results depend on the order of
// calls. Hash2 keeps none: ValueNoise blends its values at four lattice corners and Fbm sums
// ValueNoise layers, so points can be evaluated in any order.
uint64_t Rng::Next()
{
    uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float Rng::Unit()
{
    // A float holds 24 bits exactly, so the largest result is 1 - 2^-24 and never rounds up to 1.
    return float(Next() >> 40) / float(1ull << 24);
}

int Rng::Int(int lo, int hi)
{
    return lo + int(Next() % uint64_t(hi - lo + 1));
}

uint32_t Hash2(int x, int y, uint32_t seed)
{
    uint32_t h = seed * 0x27D4EB2Du ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float ValueNoise(Vec2 p, uint32_t seed)
{
    // Floor, not truncation, keeps cells continuous below zero: -0.25 falls in cell -1 with
    // fraction 0.75.
    const int ix = int(std::floor(p.x)), iy = int(std::floor(p.y));
    const float fx = p.x - ix, fy = p.y - iy;
    const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    auto corner = [&](int dx, int dy)
    { return float(Hash2(ix + dx, iy + dy, seed) & 0xFFFFFF) / float(0xFFFFFF); };
    return LerpF(LerpF(corner(0, 0), corner(1, 0), ux), LerpF(corner(0, 1), corner(1, 1), ux), uy);
}

float Fbm(Vec2 p, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i)
    {
        sum += weight * ValueNoise(p, seed + uint32_t(i) * 101u);
        total += weight;
        p = p * 2.03f + Vec2{17.3f, 9.1f};
        weight *= 0.5f;
    }
    return sum / total;
}

} // namespace assetgen
