// Nearest-neighbour scaling of the RGB565 picture into an output buffer, written by the game
// itself: SDL's own scaling is slow in software. No SDL here.
#pragma once

#include <cstdint>

enum class OutputPixels : uint8_t {
    Rgb565, // the picture's own format
    Xrgb32, // 32-bit 0xAARRGGBB words, the usual window format
};

// The largest output width the column table covers; wider outputs are not widened here.
constexpr int MaxWidenedWidth = 8192;
constexpr int MaxWidenedSourceWidth = 1024;

// Scales a width x height picture to outWidth x outHeight pixels at out (outPitch bytes a row).
// Source column of output column x is x * width / outWidth, and likewise for rows.
void widenPicture(const uint16_t* pixels, int pitchPixels, int width, int height, uint8_t* out,
                  int outPitch, int outWidth, int outHeight, OutputPixels format);
