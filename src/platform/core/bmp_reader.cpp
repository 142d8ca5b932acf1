/*
 * Turns an uncompressed BMP of 8, 16, 24 or 32 bits per pixel, held in memory, into RGB565 rows.
 * The header, the channel masks and the palette are read in that order, and the first failure ends
 * the decoding with its reason in the error string. Pixels are converted only once the whole block
 * of rows is known to lie inside the data, so the per-pixel code checks nothing but the palette
 * index.
 */
#include "platform/core/bmp_reader.h"

#include <bit>

namespace {

uint32_t readU16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
uint32_t readU32(const uint8_t* p) {
    // Each byte is widened before its shift: a plain int could not hold a top byte of 128 or more
    // shifted by 24.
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
    // A wide field keeps its top 8 bits: 1023 in a 10-bit field becomes 1023 >> 2 = 255.
    if (bits >= 8) {
        return static_cast<uint8_t>(value >> (bits - 8));
    }
    // A narrow field is stretched so that its largest value gives 255, and half the divisor is
    // added to round to nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
    const uint32_t full = (1u << bits) - 1;
    return static_cast<uint8_t>((value * 255 + full / 2) / full);
}

constexpr int MaxSide = 16384;
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

// What the file header and the info header say, before any pixel is looked at.
struct BmpHeader {
    uint32_t pixelOffset;
    uint32_t headerSize;
    int32_t width;
    int64_t height;
    bool topDown;
    uint32_t bitsPerPixel;
    uint32_t compression;
};

// How one stored pixel turns into a colour.
struct PixelFormat {
    uint32_t bitsPerPixel;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    const uint8_t* palette; // BGRx entries, 8-bit pictures only
    uint32_t paletteSize;
};

bool readHeader(const uint8_t* data, size_t size, BmpHeader& header, std::string& error) {
    if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    header.pixelOffset = readU32(data + 10);
    header.headerSize = readU32(data + 14);
    // The size test above has passed, so size - 14 cannot wrap below zero.
    if (header.headerSize < 40 || header.headerSize > size - 14) {
        error = "unsupported BMP header";
        return false;
    }
    header.width = static_cast<int32_t>(readU32(data + 18));
    const auto rawHeight = static_cast<int32_t>(readU32(data + 22));
    header.bitsPerPixel = readU16(data + 28);
    header.compression = readU32(data + 30);
    // A negative height is a top-down picture.
    header.topDown = rawHeight < 0;
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    header.height = header.topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (header.width <= 0 || header.height <= 0 || header.width > MaxSide ||
        header.height > MaxSide) {
        error = "BMP size out of range";
        return false;
    }
    return true;
}

bool readMasks(const uint8_t* data, size_t size, const BmpHeader& header, PixelFormat& format,
               std::string& error) {
    const uint32_t bits = header.bitsPerPixel;
    format.bitsPerPixel = bits;
    // The defaults are 5 bits per channel at 16 bits and 8 per channel at 32; at 8 and 24 bits
    // decodePixel uses no masks.
    format.redMask = bits == 16 ? 0x7C00 : 0x00FF0000;
    format.greenMask = bits == 16 ? 0x03E0 : 0x0000FF00;
    format.blueMask = bits == 16 ? 0x001F : 0x000000FF;
    if (header.compression == BiBitfields && (bits == 16 || bits == 32)) {
        // The masks follow a 40-byte header, or sit inside a larger one.
        if (14 + 40 + 12 > size) {
            error = "truncated BMP header";
            return false;
        }
        format.redMask = readU32(data + 54);
        format.greenMask = readU32(data + 58);
        // Masks announced for 8 or 24 bits also end up in the branch below and are refused.
        format.blueMask = readU32(data + 62);
    } else if (header.compression != BiRgb) {
        error = "compressed BMP files are not supported";
        return false;
    }
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error = "unsupported BMP depth " + std::to_string(bits);
        return false;
    }
    return true;
}

bool readPalette(const uint8_t* data, size_t size, const BmpHeader& header, PixelFormat& format,
                 std::string& error) {
    format.palette = nullptr;
    format.paletteSize = readU32(data + 46);
    if (header.bitsPerPixel != 8) {
        return true;
    }
    // A count of 0 stands for the full 256, and a larger one is cut to 256 because a one-byte
    // index reaches no further.
    if (format.paletteSize == 0 || format.paletteSize > 256) {
        format.paletteSize = 256;
    }
    // The palette follows the info header, whatever its length: after 40 bytes it starts at 54,
    // and 256 entries then need 1078 bytes of data.
    const uint64_t paletteStart = 14 + static_cast<uint64_t>(header.headerSize);
    if (paletteStart + format.paletteSize * 4ull > size) {
        error = "truncated BMP palette";
        return false;
    }
    format.palette = data + paletteStart;
    return true;
}

// An index beyond the palette reads as black.
uint16_t decodePixel(const uint8_t* row, int32_t x, const PixelFormat& format) {
    switch (format.bitsPerPixel) {
    case 8: {
        const uint32_t index = row[x];
        if (index >= format.paletteSize) {
            return 0;
        }
        const uint8_t* entry = format.palette + index * 4;
        return toRgb565(entry[2], entry[1], entry[0]);
    }
    case 24:
        return toRgb565(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    default: {
        // Only 16 and 32 bits get here, since readMasks has refused every other depth.
        const uint32_t pixel =
            format.bitsPerPixel == 16 ? readU16(row + x * 2) : readU32(row + x * 4);
        return toRgb565(channel(pixel, format.redMask), channel(pixel, format.greenMask),
                        channel(pixel, format.blueMask));
    }
    }
}

} // namespace

bool decodeBmp(const uint8_t* data, size_t size, DecodedBitmap& out, std::string& error) {
    BmpHeader header{};
    PixelFormat format{};
    // The order matters: readHeader makes sure of the first 54 bytes, and the other two read fixed
    // fields among them without checking again.
    if (!readHeader(data, size, header, error) || !readMasks(data, size, header, format, error) ||
        !readPalette(data, size, header, format, error)) {
        return false;
    }
    // Every row must really be in the file before anything is allocated for it.
    const int32_t width = header.width;
    const int64_t height = header.height;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes.
    const uint64_t rowBytes = ((static_cast<uint64_t>(width) * format.bitsPerPixel + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap; with both sides at most
    // MaxSide the product stays within 2^30.
    if (header.pixelOffset > size ||
        rowBytes * static_cast<uint64_t>(height) > size - header.pixelOffset) {
        error = "truncated BMP pixel data";
        return false;
    }

    // The caller's bitmap is first touched here, so a failed decode leaves it as it was.
    out.width = width;
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int64_t row = 0; row < height; ++row) {
        // Bottom-up files store the last row first: with a height of 3, output row 0 comes from
        // file row 2.
        const int64_t fileRow = header.topDown ? row : height - 1 - row;
        const uint8_t* src = data + header.pixelOffset + static_cast<uint64_t>(fileRow) * rowBytes;
        uint16_t* dst = out.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            dst[x] = decodePixel(src, x, format);
        }
    }
    return true;
}
