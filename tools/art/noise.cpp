/*
 * Hashes integer lattice points to fixed values, blends the four around a position, and sums such
 * layers at rising frequency. No state is kept, so a result depends only on the arguments.
 */
#include "art/noise.h"

#include <cmath>

float latticeValue(int x, int y, uint32_t seed) {
    // Integer mixing only, so the noise is the same on every machine.
    uint32_t h =
        seed ^ (static_cast<uint32_t>(x) * 0x8DA6B343u) ^ (static_cast<uint32_t>(y) * 0xD8163841u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The top 24 bits fit a float exactly, so the quotient stays below 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float valueNoise(float x, float y, uint32_t seed) {
    // floor, unlike a plain cast, keeps cells even below zero: -0.25 lies in cell -1 with fraction
    // 0.75.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    float tx = x - fx;
    float ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = latticeValue(ix, iy, seed);
    const float b = latticeValue(ix + 1, iy, seed);
    const float c = latticeValue(ix, iy + 1, seed);
    const float d = latticeValue(ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float fractalNoise(float x, float y, int octaves, uint32_t seed) {
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(x, y, seed + static_cast<uint32_t>(i) * 1013u) * weight;
        total += weight;
        weight *= 0.5f;
        // The uneven factor and the shifts keep the lattices of successive octaves from lining up.
        x = x * 2.03f + 17.1f;
        y = y * 2.03f - 9.3f;
    }
    // Needs at least one octave, or this is 0 / 0.
    return sum / total;
}
