#include "app/snapshot.h"

#include <cstddef>
#include <cstdio>

#include "platform/bmp_writer.h"

namespace {

// A row of 640 pixels, padded; wider views are written in pieces of this size.
constexpr int ChunkPixels = 640;

const uint16_t* rowAt(const PixelView& view, int y) {
    return view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
}

BmpColour colourOf(uint16_t pixel) {
    const Rgb888 colour = widenRgb565(pixel);
    return BmpColour{colour.red, colour.green, colour.blue};
}

} // namespace

std::vector<uint8_t> encodeSnapshotBmp(const PixelView& view) {
    return encodeBmp24(view.width, view.height,
                       [&view](int x, int y) { return colourOf(rowAt(view, y)[x]); });
}

bool writeSnapshot(const std::string& path, const PixelView& view) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    uint8_t header[BmpHeaderBytes];
    makeBmpHeader(view.width, view.height, header);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;

    const size_t padding = bmpRowBytes(view.width) - static_cast<size_t>(view.width) * 3;
    const uint8_t zeros[3] = {0, 0, 0};
    uint8_t chunk[ChunkPixels * 3];
    for (int y = view.height - 1; ok && y >= 0; --y) {
        const uint16_t* row = rowAt(view, y);
        const auto colourAt = [row](int x) { return colourOf(row[x]); };
        for (int x = 0; ok && x < view.width; x += ChunkPixels) {
            const int count = view.width - x < ChunkPixels ? view.width - x : ChunkPixels;
            encodeBmpPixels(x, count, colourAt, chunk);
            const auto length = static_cast<size_t>(count) * 3;
            ok = std::fwrite(chunk, 1, length, file) == length;
        }
        ok = ok && std::fwrite(zeros, 1, padding, file) == padding;
    }
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
