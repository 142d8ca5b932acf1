// The game's one random generator: a 32-bit linear congruential generator.
#pragma once

#include <cstdint>

extern uint32_t randomState;

void seedRandom(uint32_t seed);
// 0 to 32767: bits 16 to 30 of the new state.
int nextRandom();
