// Widening the 640 x 480 picture into a window surface, the game's way against the way before it,
// side by side: the same picture into the same page-aligned surface, in turns, a batch each per
// round; each round's ratio counts. The way before converted each source row through a 65536-entry
// table into a scratch row and widened that into the surface; the game's way converts and widens
// in one pass, eight pixels at a time (scales of 2 to 4 that are not whole: in runs). Both must
// write the same bytes, which is checked first.
//
// Usage: widen_bench [--rounds N] [--batch N]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/widen.h"
#include "side_by_side.h"

namespace {

// The way before, kept here as the baseline.
namespace before {

int16_t sourceColumn[MaxWidenedWidth];
int columnsFor[2] = {0, 0};
uint32_t convertedRow[MaxWidenedSourceWidth];
uint32_t xrgbOf565[65536];
bool conversionFilled = false;

uint32_t rgb565ToXrgb(uint16_t p) {
    const uint32_t r = (p >> 11) & 0x1Fu;
    const uint32_t g = (p >> 5) & 0x3Fu;
    const uint32_t b = p & 0x1Fu;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

void fillColumnTable(int width, int outWidth) {
    if (columnsFor[0] == width && columnsFor[1] == outWidth) {
        return;
    }
    for (int x = 0; x < outWidth; ++x) {
        sourceColumn[x] = static_cast<int16_t>(static_cast<int64_t>(x) * width / outWidth);
    }
    columnsFor[0] = width;
    columnsFor[1] = outWidth;
}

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

void widenPicture(const uint16_t* pixels, int pitchPixels, int width, int height, uint8_t* out,
                  int outPitch, int outWidth, int outHeight, OutputPixels format) {
    const bool wide32 = format == OutputPixels::Xrgb32;
    if (wide32 && !conversionFilled) {
        for (uint32_t p = 0; p < 65536; ++p) {
            xrgbOf565[p] = rgb565ToXrgb(static_cast<uint16_t>(p));
        }
        conversionFilled = true;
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

} // namespace before

// A window surface and where the picture goes in it, as the scaling rule places it.
struct Target {
    const char* name;
    int surfaceW, surfaceH;
    int x, y, w, h;
    OutputPixels format;
};

constexpr Target targets[] = {
    {"x1 window", 640, 480, 0, 0, 640, 480, OutputPixels::Xrgb32},
    {"x2 window", 1280, 960, 0, 0, 1280, 960, OutputPixels::Xrgb32},
    {"full 1920x1080", 1920, 1080, 320, 60, 1280, 960, OutputPixels::Xrgb32},
    {"full, fit", 1920, 1080, 240, 0, 1440, 1080, OutputPixels::Xrgb32},
    {"full 1366x768", 1366, 768, 171, 0, 1024, 768, OutputPixels::Xrgb32},
    {"full 2560x1440", 2560, 1440, 320, 0, 1920, 1440, OutputPixels::Xrgb32},
    {"x2, 16-bit", 1280, 960, 0, 0, 1280, 960, OutputPixels::Rgb565},
};

using WidenFunction = void (*)(const uint16_t*, int, int, int, uint8_t*, int, int, int,
                               OutputPixels);

class Surface {
  public:
    explicit Surface(const Target& t)
        : target(t), bpp(t.format == OutputPixels::Xrgb32 ? 4 : 2), pitch(t.surfaceW * bpp),
          buffer(static_cast<size_t>(pitch) * static_cast<size_t>(t.surfaceH)) {}
    void widen(WidenFunction widen, const std::vector<uint16_t>& picture) {
        uint8_t* out = buffer.data + static_cast<ptrdiff_t>(target.y) * pitch +
                       static_cast<ptrdiff_t>(target.x) * bpp;
        widen(picture.data(), 640, 640, 480, out, pitch, target.w, target.h, target.format);
        benchmark::ClobberMemory();
    }
    const Target& target;
    int bpp;
    int pitch;
    bench::PageBuffer buffer;
};

// Detail everywhere and every colour in use, so that no way can take a short cut.
std::vector<uint16_t> detailedPicture() {
    std::vector<uint16_t> picture(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            picture[static_cast<size_t>(y) * 640 + x] =
                static_cast<uint16_t>(x * 37 + y * 2053 + 1); // wraps on purpose
        }
    }
    return picture;
}

bool sameBytes(const Target& t, const std::vector<uint16_t>& picture) {
    Surface game(t);
    Surface old(t);
    std::memset(game.buffer.data, 0, game.buffer.bytes);
    std::memset(old.buffer.data, 0, old.buffer.bytes);
    game.widen(&widenPicture, picture);
    old.widen(&before::widenPicture, picture);
    return std::memcmp(game.buffer.data, old.buffer.data, game.buffer.bytes) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 31;
    int batch = 20;
    if (!bench::parseRounds(argc, argv, rounds, batch)) {
        std::fprintf(stderr, "usage: widen_bench [--rounds N] [--batch N]\n");
        return 2;
    }
    const std::vector<uint16_t> picture = detailedPicture();
    const bench::StealMeter host({"cpu"});
    std::printf("Widening one 640x480 picture into a page-aligned window surface, the game's way "
                "against the way\nbefore, %d rounds of %d each in turns: medians (ranges over "
                "the rounds)\n\n",
                rounds, batch);
    std::printf("%-16s %-10s %22s %22s %18s\n", "surface", "picture", "game's us", "before us",
                "game / before");
    bool identical = true;
    for (const Target& t : targets) {
        if (!sameBytes(t, picture)) {
            std::printf("%-16s the two ways wrote different bytes\n", t.name);
            identical = false;
            continue;
        }
        Surface surface(t);
        const bench::Paired p = bench::measurePaired(
            rounds, batch, [&] { surface.widen(&widenPicture, picture); },
            [&] { surface.widen(&before::widenPicture, picture); });
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", t.w, t.h);
        std::printf("%-16s %-10s %22s %22s %18s\n", t.name, size,
                    bench::shown(bench::spreadOf(p.figure), 0).c_str(),
                    bench::shown(bench::spreadOf(p.baseline), 0).c_str(),
                    bench::shown(bench::spreadOf(p.ratio)).c_str());
        std::fflush(stdout);
    }
    std::printf("\n");
    bench::printSteal(host, nullptr);
    return identical ? 0 : 1;
}
