// Decoding of BMP files into RGB565, checked against the bytes actually present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels; // RGB565, top row first
};

// Pure: never reads past size and never allocates more than the data can fill.
bool decodeBmp(const uint8_t* data, size_t size, DecodedBitmap& out, std::string& error);

// Truncating conversion: a colour becomes 0 (transparent) when red < 8, green < 4, blue < 8.
constexpr uint16_t toRgb565(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}
