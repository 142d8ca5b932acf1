// The 67 points that spell the game's name with a 32 x 32 ring on each (top-left corners).
#pragma once

#include <cstdint>

constexpr int TitleWordPointCount = 67;

struct WordPoint {
    int16_t x;
    int16_t y;
};

extern const WordPoint TitleWordPoints[TitleWordPointCount];
