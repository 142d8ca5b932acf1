#include "platform/widen.h"

#include <cstddef>
#include <cstring>

namespace {

// For each output column, the source column it shows; static, so that nothing is allocated.
int16_t sourceColumn[MaxWidenedWidth];
int columnsFor[2] = {0, 0}; // source and output widths the table was filled for
uint32_t convertedRow[MaxWidenedSourceWidth];
// Every RGB565 value as 32-bit XRGB: one load per pixel instead of a dozen bit operations.
uint32_t xrgbOf565[65536];
bool conversionFilled = false;

uint32_t rgb565ToXrgb(uint16_t p) {
    // Widen each channel by repeating its top bits, so white stays white and black stays black.
    const uint32_t r = (p >> 11) & 0x1Fu;
    const uint32_t g = (p >> 5) & 0x3Fu;
    const uint32_t b = p & 0x1Fu;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

void fillConversionTable() {
    for (uint32_t p = 0; p < 65536; ++p) {
        xrgbOf565[p] = rgb565ToXrgb(static_cast<uint16_t>(p)); // p < 2^16 fits
    }
    conversionFilled = true;
}

void fillColumnTable(int width, int outWidth) {
    if (columnsFor[0] == width && columnsFor[1] == outWidth) {
        return;
    }
    for (int x = 0; x < outWidth; ++x) {
        // Fits: the quotient is below width, which is at most MaxWidenedSourceWidth.
        sourceColumn[x] = static_cast<int16_t>(static_cast<int64_t>(x) * width / outWidth);
    }
    columnsFor[0] = width;
    columnsFor[1] = outWidth;
}

// One row scaled to outWidth pixels: by whole pixels when the factor is an integer (the usual
// case), else through the column table.
template <typename Pixel>
void widenRow(const Pixel* __restrict in, int inWidth, int factor, int outWidth,
              Pixel* __restrict out) {
    switch (factor) {
    case 1:
        std::memcpy(out, in, static_cast<size_t>(inWidth) * sizeof(Pixel));
        return;
    case 2:
        for (int x = 0; x < inWidth; ++x) {
            out[2 * x] = in[x];
            out[2 * x + 1] = in[x];
        }
        return;
    case 3:
        for (int x = 0; x < inWidth; ++x) {
            out[3 * x] = in[x];
            out[3 * x + 1] = in[x];
            out[3 * x + 2] = in[x];
        }
        return;
    default:
        for (int x = 0; x < outWidth; ++x) {
            out[x] = in[sourceColumn[x]];
        }
        return;
    }
}

} // namespace

void widenPicture(const uint16_t* pixels, int pitchPixels, int width, int height, uint8_t* out,
                  int outPitch, int outWidth, int outHeight, OutputPixels format) {
    if (outWidth <= 0 || outHeight <= 0 || outWidth > MaxWidenedWidth ||
        width > MaxWidenedSourceWidth) {
        return;
    }
    const bool wide32 = format == OutputPixels::Xrgb32;
    if (wide32 && !conversionFilled) {
        fillConversionTable();
    }
    const int factor = outWidth % width == 0 ? outWidth / width : 0;
    if (factor == 0 || factor > 3) {
        fillColumnTable(width, outWidth);
    }
    const size_t rowBytes = static_cast<size_t>(outWidth) * (wide32 ? 4 : 2);
    int lastSourceRow = -1;
    for (int y = 0; y < outHeight; ++y) {
        uint8_t* row = out + static_cast<ptrdiff_t>(y) * outPitch;
        const auto sourceRow = static_cast<int>(static_cast<int64_t>(y) * height / outHeight);
        if (sourceRow == lastSourceRow) {
            // Rows repeat whole; copying the previous one is cheaper than scaling it again.
            std::memcpy(row, row - outPitch, rowBytes);
            continue;
        }
        lastSourceRow = sourceRow;
        const uint16_t* src = pixels + static_cast<ptrdiff_t>(sourceRow) * pitchPixels;
        if (wide32) {
            for (int x = 0; x < width; ++x) {
                convertedRow[x] = xrgbOf565[src[x]];
            }
            widenRow(convertedRow, width, factor, outWidth, reinterpret_cast<uint32_t*>(row));
        } else {
            widenRow(src, width, factor, outWidth, reinterpret_cast<uint16_t*>(row));
        }
    }
}
