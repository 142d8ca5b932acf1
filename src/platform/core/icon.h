// The game's icon: three lit rings on a night-blue tile, drawn on a 256 x 256 canvas from a short
// list of shapes. The window paints it at the size it needs; the art tool writes the same list
// as an SVG and paints the PNGs of the desktop's icon theme.
#pragma once

#include <cstdint>
#include <vector>

constexpr int IconCanvas = 256;

struct IconColour {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// The tile: a rounded square over the whole canvas, its colour running from top to bottom.
struct IconTile {
    float cornerRadius;
    IconColour top;
    IconColour bottom;
};

// A ring: a band between two circles, its colour running across the band from the inner edge
// through the brightest middle to the outer edge, as light on a tube.
struct IconRing {
    float x;
    float y;
    float innerRadius;
    float outerRadius;
    IconColour edge;
    IconColour middle;
};

constexpr IconTile iconTile{48.0f, {28, 40, 92}, {6, 8, 26}};
constexpr IconRing iconRings[] = {
    {146.0f, 112.0f, 50.0f, 86.0f, {14, 44, 130}, {120, 190, 255}},
    {72.0f, 186.0f, 22.0f, 42.0f, {96, 10, 80}, {255, 120, 225}},
    {200.0f, 204.0f, 12.0f, 26.0f, {12, 90, 30}, {140, 255, 150}},
};

// size x size pixels, RGBA, 8 bits each, row by row from the top; outside the tile is clear.
std::vector<uint8_t> paintIcon(int size);
