// --snapshot: the back buffer as a 24-bit BMP, each RGB565 channel widened by repeating its top
// bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/display.h"

// 8-bit channels of one RGB565 pixel: 0 stays 0 and the top value becomes 255.
struct Rgb888 {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
constexpr Rgb888 widenRgb565(uint16_t pixel) {
    const unsigned r = (pixel >> 11) & 0x1Fu;
    const unsigned g = (pixel >> 5) & 0x3Fu;
    const unsigned b = pixel & 0x1Fu;
    return Rgb888{static_cast<uint8_t>((r << 3) | (r >> 2)),
                  static_cast<uint8_t>((g << 2) | (g >> 4)),
                  static_cast<uint8_t>((b << 3) | (b >> 2))};
}

// The whole file: bottom-up rows of blue, green, red, each padded to four bytes. SnapshotFiles
// (snapshot_files.h) writes it.
std::vector<uint8_t> encodeSnapshotBmp(const PixelView& view);
