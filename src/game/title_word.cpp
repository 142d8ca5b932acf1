#include "game/title_word.h"

// RINGS in rings: each point is the top-left corner of a 32 x 32 ring. The letters are strokes
// with the rings 18 to 27 pixels apart, so that neighbours overlap a little and read as lines.
// clang-format off
const WordPoint TitleWordPoints[TitleWordPointCount] = {
    // R: the stem, the bowl, the leg
    {0, 0}, {0, 22}, {0, 45}, {0, 67}, {0, 89}, {0, 112}, {0, 134},
    {24, 0}, {44, 11}, {50, 33}, {44, 56}, {24, 67}, {33, 89}, {42, 112},
    {50, 134},
    // I
    {99, 0}, {99, 22}, {99, 45}, {99, 67}, {99, 89}, {99, 112}, {99, 134},
    // N: up, across, up
    {148, 134}, {148, 107}, {148, 80}, {148, 54}, {148, 27}, {148, 0}, {162, 33},
    {169, 50}, {176, 67}, {183, 84}, {190, 101}, {204, 134}, {204, 107}, {204, 80},
    {204, 54}, {204, 27}, {204, 0},
    // G: round from the top, then the bar
    {296, 7}, {275, 0}, {256, 13}, {253, 35}, {253, 59}, {253, 82}, {253, 105},
    {260, 126}, {281, 134}, {300, 122}, {303, 99}, {303, 76}, {288, 76}, {274, 76},
    // S: from the top right, round and round
    {400, 22}, {391, 5}, {373, 1}, {358, 12}, {352, 31}, {355, 50}, {368, 65},
    {386, 69}, {399, 84}, {402, 103}, {396, 122}, {381, 133}, {363, 129}, {354, 112},
};
// clang-format on
