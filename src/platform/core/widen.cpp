#include "platform/core/widen.h"

#include <cstddef>
#include <cstring>

namespace {

// For each output column, the source column it shows; static, so that nothing is allocated.
int16_t sourceColumn[MaxWidenedWidth];
// For each source column, how many output columns show it: the same table counted the other way.
uint8_t runLength[MaxWidenedSourceWidth];
int columnsFor[2] = {0, 0}; // source and output widths the tables were filled for
uint32_t convertedRow[MaxWidenedSourceWidth];

// Pixels are taken in blocks of this many: a loop of fixed length the compiler turns into
// vector code at the build's usual optimisation level, where it leaves a loop of unknown
// length scalar.
constexpr int Block = 8;

// Widens each channel by repeating its top bits, so white stays white and black stays black.
// Plain arithmetic rather than a 256 KB table: in vector registers, eight pixels at a time, it
// costs less than a load per pixel from a table that does not stay in the cache beside the
// picture, and the converted pixels go straight into the output instead of a scratch row first.
inline uint32_t xrgbOf(uint32_t p) {
    const uint32_t r = (p >> 11) & 0x1Fu;
    const uint32_t g = (p >> 5) & 0x3Fu;
    const uint32_t b = p & 0x1Fu;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// The same as two 16-bit halves (green and blue; alpha and red), so that vector code works on
// eight pixels a register rather than four.
inline uint16_t lowHalf(uint16_t p) {
    const uint16_t g = (p >> 5) & 0x3F;
    const uint16_t b = p & 0x1F;
    return static_cast<uint16_t>(((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2));
}
inline uint16_t highHalf(uint16_t p) {
    const uint16_t r = p >> 11;
    return static_cast<uint16_t>(0xFF00 | (r << 3 | r >> 2));
}

// One source row, each pixel converted once and written Factor times side by side.
template <int Factor>
void widenRowXrgb(const uint16_t* __restrict in, int width, uint32_t* __restrict out) {
    int x = 0;
    for (; x + Block <= width; x += Block) {
        uint16_t lo[Block], hi[Block];
        for (int i = 0; i < Block; ++i) {
            lo[i] = lowHalf(in[x + i]);
            hi[i] = highHalf(in[x + i]);
        }
        uint32_t pixels[Factor * Block];
        for (int i = 0; i < Block; ++i) {
            const uint32_t p = static_cast<uint32_t>(hi[i]) << 16 | lo[i];
            for (int k = 0; k < Factor; ++k) {
                pixels[Factor * i + k] = p;
            }
        }
        std::memcpy(out + Factor * x, pixels, sizeof pixels);
    }
    for (; x < width; ++x) {
        const uint32_t p = xrgbOf(in[x]);
        for (int k = 0; k < Factor; ++k) {
            out[Factor * x + k] = p;
        }
    }
}

template <int Factor>
void widenRow565(const uint16_t* __restrict in, int width, uint16_t* __restrict out) {
    int x = 0;
    for (; x + Block <= width; x += Block) {
        uint16_t pixels[Factor * Block];
        for (int i = 0; i < Block; ++i) {
            for (int k = 0; k < Factor; ++k) {
                pixels[Factor * i + k] = in[x + i];
            }
        }
        std::memcpy(out + Factor * x, pixels, sizeof pixels);
    }
    for (; x < width; ++x) {
        for (int k = 0; k < Factor; ++k) {
            out[Factor * x + k] = in[x];
        }
    }
}

void fillColumnTable(int width, int outWidth) {
    if (columnsFor[0] == width && columnsFor[1] == outWidth) {
        return;
    }
    std::memset(runLength, 0, sizeof runLength);
    for (int x = 0; x < outWidth; ++x) {
        // Fits: the quotient is below width, which is at most MaxWidenedSourceWidth.
        sourceColumn[x] = static_cast<int16_t>(static_cast<int64_t>(x) * width / outWidth);
        // At most 255: only scales of 2 to 4 read it.
        runLength[sourceColumn[x]] = static_cast<uint8_t>(runLength[sourceColumn[x]] + 1);
    }
    columnsFor[0] = width;
    columnsFor[1] = outWidth;
}

// Scales from 2 to 4 that are not whole: each source pixel written as a run of two to four,
// four written every time and the next run starting over the surplus. No store waits on a
// load from a table, as it does in the column-by-column copy below.
void widenRowByRuns(const uint16_t* __restrict in, int width, uint32_t* __restrict out) {
    widenRowXrgb<1>(in, width, convertedRow);
    uint32_t* at = out;
    // The last two runs make at least four, so the surplus never passes the row's end.
    for (int x = 0; x + 1 < width; ++x) {
        const uint32_t p = convertedRow[x];
        at[0] = p;
        at[1] = p;
        at[2] = p;
        at[3] = p;
        at += runLength[x];
    }
    for (int k = 0; k < runLength[width - 1]; ++k) {
        at[k] = convertedRow[width - 1];
    }
}

// Any other width through the column table, from the row converted once.
void widenRowByTable(const uint16_t* __restrict in, int width, int outWidth,
                     uint32_t* __restrict out) {
    if (outWidth >= 2 * width && outWidth <= 4 * width) {
        widenRowByRuns(in, width, out);
        return;
    }
    widenRowXrgb<1>(in, width, convertedRow);
    for (int x = 0; x < outWidth; ++x) {
        out[x] = convertedRow[sourceColumn[x]];
    }
}

void widenRowByTable(const uint16_t* __restrict in, int outWidth, uint16_t* __restrict out) {
    for (int x = 0; x < outWidth; ++x) {
        out[x] = in[sourceColumn[x]];
    }
}

void widenXrgbRow(const uint16_t* in, int width, int factor, int outWidth, uint8_t* row) {
    auto* out = reinterpret_cast<uint32_t*>(row);
    switch (factor) {
    case 1:
        widenRowXrgb<1>(in, width, out);
        return;
    case 2:
        widenRowXrgb<2>(in, width, out);
        return;
    case 3:
        widenRowXrgb<3>(in, width, out);
        return;
    default:
        widenRowByTable(in, width, outWidth, out);
        return;
    }
}

void widen565Row(const uint16_t* in, int width, int factor, int outWidth, uint8_t* row) {
    auto* out = reinterpret_cast<uint16_t*>(row);
    switch (factor) {
    case 1:
        std::memcpy(out, in, static_cast<size_t>(width) * 2);
        return;
    case 2:
        widenRow565<2>(in, width, out);
        return;
    case 3:
        widenRow565<3>(in, width, out);
        return;
    default:
        widenRowByTable(in, outWidth, out);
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
            // Rows repeat whole: the row just written is still in the cache, and copying it is
            // cheaper than widening the source again.
            std::memcpy(row, row - outPitch, rowBytes);
            continue;
        }
        lastSourceRow = sourceRow;
        const uint16_t* src = pixels + static_cast<ptrdiff_t>(sourceRow) * pitchPixels;
        if (wide32) {
            widenXrgbRow(src, width, factor, outWidth, row);
        } else {
            widen565Row(src, width, factor, outWidth, row);
        }
    }
}
