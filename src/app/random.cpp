#include "app/random.h"

uint32_t randomState = 1;

void seedRandom(uint32_t seed) {
    randomState = seed;
}

int nextRandom() {
    // Unsigned arithmetic: the multiply and add wrap modulo 2^32 by design.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}
