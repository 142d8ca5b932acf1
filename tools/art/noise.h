// Deterministic randomness for the art: a fixed-seed generator and lattice noise.
#pragma once

#include <cstdint>

// A small linear congruential generator; the same seed always paints the same picture.
class ArtRandom {
  public:
    explicit ArtRandom(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u; // wraps modulo 2^32 by design
        return state_ >> 8;                       // the low bits of an LCG are poor
    }
    // Uniform in [0, 1).
    float unit() { return static_cast<float>(next()) / 16777216.0f; }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

  private:
    uint32_t state_;
};

// A well-mixed hash of a lattice point, in [0, 1).
float latticeValue(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1).
float valueNoise(float x, float y, uint32_t seed);
// Sum of octaves of value noise, normalised to [0, 1).
float fractalNoise(float x, float y, int octaves, uint32_t seed);
