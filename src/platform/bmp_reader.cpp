/*
 * Turns the bytes of an uncompressed BMP of 8, 16, 24 or 32 bits per pixel into rows of RGB565
 * pixels, top row first. The header fields, palette and pixel data are checked against the byte
 * count before the pixel loop, which then reads without further bounds checks on the rows. Each
 * pixel is brought to 8 bits per colour, through the palette, directly or by masks, and packed at
 * the end.
 */
#include "platform/bmp_reader.h"

#include <bit>

namespace {

uint32_t readU16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift, since a top byte of 128 or more would not fit a signed
// int after moving up 24 bits.
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Scales the masked field of a pixel to 8 bits; an empty mask reads as 0.
uint8_t channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    uint32_t value = (pixel & mask) >> shift;
    // Wide fields keep their top 8 bits.
    if (bits >= 8) {
        return static_cast<uint8_t>(value >> (bits - 8));
    }
    // Narrow fields are stretched so that full maps to 255, rounded to nearest: a 5-bit 16 gives
    // (16 * 255 + 15) / 31 = 132.
    const uint32_t full = (1u << bits) - 1;
    return static_cast<uint8_t>((value * 255 + full / 2) / full);
}

constexpr int MaxSide = 16384;
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

} // namespace

bool decodeBmp(const uint8_t* data, size_t size, DecodedBitmap& out, std::string& error) {
    if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    const uint32_t pixelOffset = readU32(data + 10);
    const uint32_t headerSize = readU32(data + 14);
    // The size check above guarantees 54 bytes, so size - 14 cannot wrap.
    if (headerSize < 40 || headerSize > size - 14) {
        error = "unsupported BMP header";
        return false;
    }
    const int32_t width = static_cast<int32_t>(readU32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(readU32(data + 22));
    const uint32_t bitsPerPixel = readU16(data + 28);
    const uint32_t compression = readU32(data + 30);
    uint32_t paletteSize = readU32(data + 46);
    // A negative height is a top-down picture.
    const bool topDown = rawHeight < 0;
    // Negated in 64 bits, because the lowest int32 has no positive counterpart in 32.
    const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) {
        error = "BMP size out of range";
        return false;
    }

    uint32_t redMask = 0x00FF0000, greenMask = 0x0000FF00, blueMask = 0x000000FF;
    if (bitsPerPixel == 16) {
        redMask = 0x7C00;
        greenMask = 0x03E0;
        blueMask = 0x001F;
    }
    if (compression == BiBitfields && (bitsPerPixel == 16 || bitsPerPixel == 32)) {
        // The masks follow a 40-byte header, or sit inside a larger one.
        if (14 + 40 + 12 > size) {
            error = "truncated BMP header";
            return false;
        }
        redMask = readU32(data + 54);
        greenMask = readU32(data + 58);
        blueMask = readU32(data + 62);
    } else if (compression != BiRgb) {
        error = "compressed BMP files are not supported";
        return false;
    }
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        error = "unsupported BMP depth " + std::to_string(bitsPerPixel);
        return false;
    }

    const uint8_t* palette = nullptr;
    if (bitsPerPixel == 8) {
        // Zero stands for the full 256 entries, and larger counts are cut to what an 8-bit index
        // can reach.
        if (paletteSize == 0 || paletteSize > 256) {
            paletteSize = 256;
        }
        const uint64_t paletteStart = 14 + static_cast<uint64_t>(headerSize);
        if (paletteStart + paletteSize * 4ull > size) {
            error = "truncated BMP palette";
            return false;
        }
        palette = data + paletteStart;
    }

    // Every row must really be in the file before anything is allocated for it.
    const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32) * 4;
    // Rows are padded to 4 bytes: 3 pixels at 24 bits take 12, not 9. The offset is tested first
    // so that the subtraction cannot wrap.
    if (pixelOffset > size || rowBytes * static_cast<uint64_t>(height) > size - pixelOffset) {
        error = "truncated BMP pixel data";
        return false;
    }

    // All refusals lie above, so a rejected file leaves out as it was.
    out.width = width;
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int64_t row = 0; row < height; ++row) {
        // Bottom-up files store the last row first: with height 480, row 0 comes from file row
        // 479.
        const int64_t fileRow = topDown ? row : height - 1 - row;
        const uint8_t* src = data + pixelOffset + static_cast<uint64_t>(fileRow) * rowBytes;
        uint16_t* dst = out.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t r = 0, g = 0, b = 0;
            switch (bitsPerPixel) {
            case 8: {
                const uint32_t index = src[x];
                // An index past the palette stays black instead of reading beyond the checked
                // entries.
                if (index < paletteSize) {
                    b = palette[index * 4];
                    g = palette[index * 4 + 1];
                    r = palette[index * 4 + 2];
                }
                break;
            }
            case 24:
                b = src[x * 3];
                g = src[x * 3 + 1];
                r = src[x * 3 + 2];
                break;
            case 16:
            case 32: {
                const uint32_t pixel =
                    bitsPerPixel == 16 ? readU16(src + x * 2) : readU32(src + x * 4);
                r = channel(pixel, redMask);
                g = channel(pixel, greenMask);
                b = channel(pixel, blueMask);
                break;
            }
            }
            dst[x] = toRgb565(r, g, b);
        }
    }
    return true;
}
