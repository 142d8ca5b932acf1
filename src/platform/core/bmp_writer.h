// Writing 24-bit BMP files, the one form every picture of the game is kept in: the file header
// and BITMAPINFOHEADER, then bottom-up rows of blue, green, red, each padded to four bytes.
// Header-only, so the art tools share it without linking the game.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t BmpHeaderBytes = 54; // file header and BITMAPINFOHEADER

// 8-bit channels of one pixel.
struct BmpColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

constexpr size_t bmpRowBytes(int width) {
    return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
}

namespace bmpwriter {

inline void putLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFFu);
    }
}

} // namespace bmpwriter

inline void makeBmpHeader(int width, int height, uint8_t (&header)[BmpHeaderBytes]) {
    using bmpwriter::putLe;
    const auto imageBytes = static_cast<uint32_t>(bmpRowBytes(width) * static_cast<size_t>(height));
    for (uint8_t& byte : header) {
        byte = 0;
    }
    header[0] = 'B';
    header[1] = 'M';
    putLe(header + 2, static_cast<uint32_t>(BmpHeaderBytes) + imageBytes, 4);
    putLe(header + 10, static_cast<uint32_t>(BmpHeaderBytes), 4); // pixel data offset
    putLe(header + 14, 40, 4);                                    // BITMAPINFOHEADER
    putLe(header + 18, static_cast<uint32_t>(width), 4);
    putLe(header + 22, static_cast<uint32_t>(height), 4); // positive: bottom-up
    putLe(header + 26, 1, 2);                             // planes
    putLe(header + 28, 24, 2);                            // bits per pixel
    putLe(header + 30, 0, 4);                             // BI_RGB, no compression
    putLe(header + 34, imageBytes, 4);
    putLe(header + 38, 2835, 4); // 72 dots per inch, in dots per metre
    putLe(header + 42, 2835, 4);
}

// Writes pixels [first, first + count) of a row as blue, green, red triples; colourAt(x) gives
// pixel x.
template <typename ColourAt>
uint8_t* encodeBmpPixels(int first, int count, const ColourAt& colourAt, uint8_t* out) {
    for (int x = first; x < first + count; ++x) {
        const BmpColour colour = colourAt(x);
        *out++ = colour.blue;
        *out++ = colour.green;
        *out++ = colour.red;
    }
    return out;
}

// The whole file of a width x height picture; colourAt(x, y) gives a pixel, y = 0 the top row.
template <typename ColourAt>
std::vector<uint8_t> encodeBmp24(int width, int height, const ColourAt& colourAt) {
    uint8_t header[BmpHeaderBytes];
    makeBmpHeader(width, height, header);
    const size_t stride = bmpRowBytes(width);
    std::vector<uint8_t> bytes(BmpHeaderBytes + stride * static_cast<size_t>(height), 0);
    std::copy(header, header + BmpHeaderBytes, bytes.begin());
    for (int y = 0; y < height; ++y) {
        uint8_t* out = bytes.data() + BmpHeaderBytes + stride * static_cast<size_t>(height - 1 - y);
        encodeBmpPixels(
            0, width, [&](int x) { return colourAt(x, y); }, out);
    }
    return bytes;
}
