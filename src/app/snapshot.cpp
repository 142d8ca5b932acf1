#include "app/snapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

// A row of 640 pixels, padded; wider views are written in pieces of this size.
constexpr int ChunkPixels = 640;

size_t rowBytes(int width) {
    return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
}

void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

void makeHeader(const PixelView& view, uint8_t (&header)[SnapshotHeaderBytes]) {
    const auto imageBytes = static_cast<uint32_t>(rowBytes(view.width) * view.height);
    for (uint8_t& byte : header) {
        byte = 0;
    }
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, static_cast<uint32_t>(SnapshotHeaderBytes) + imageBytes);
    put32(header + 10, static_cast<uint32_t>(SnapshotHeaderBytes)); // pixel data offset
    put32(header + 14, 40);                                         // BITMAPINFOHEADER
    put32(header + 18, static_cast<uint32_t>(view.width));
    put32(header + 22, static_cast<uint32_t>(view.height)); // positive: bottom-up
    put16(header + 26, 1);                                  // planes
    put16(header + 28, 24);                                 // bits per pixel
    put32(header + 30, 0);                                  // BI_RGB, no compression
    put32(header + 34, imageBytes);
    put32(header + 38, 2835); // 72 dots per inch, in dots per metre
    put32(header + 42, 2835);
}

// Encodes pixels [first, first + count) of a row as blue, green, red triples.
void encodePixels(const uint16_t* row, int first, int count, uint8_t* out) {
    for (int x = first; x < first + count; ++x) {
        const Rgb888 colour = widenRgb565(row[x]);
        *out++ = colour.blue;
        *out++ = colour.green;
        *out++ = colour.red;
    }
}

const uint16_t* rowAt(const PixelView& view, int y) {
    return view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
}

} // namespace

std::vector<uint8_t> encodeSnapshotBmp(const PixelView& view) {
    uint8_t header[SnapshotHeaderBytes];
    makeHeader(view, header);
    const size_t stride = rowBytes(view.width);
    std::vector<uint8_t> bytes(SnapshotHeaderBytes + stride * view.height, 0);
    std::copy(header, header + SnapshotHeaderBytes, bytes.begin());
    for (int y = 0; y < view.height; ++y) {
        uint8_t* out = bytes.data() + SnapshotHeaderBytes + stride * (view.height - 1 - y);
        encodePixels(rowAt(view, y), 0, view.width, out);
    }
    return bytes;
}

bool writeSnapshot(const std::string& path, const PixelView& view) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    uint8_t header[SnapshotHeaderBytes];
    makeHeader(view, header);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;

    const size_t padding = rowBytes(view.width) - static_cast<size_t>(view.width) * 3;
    const uint8_t zeros[3] = {0, 0, 0};
    uint8_t chunk[ChunkPixels * 3];
    for (int y = view.height - 1; ok && y >= 0; --y) {
        const uint16_t* row = rowAt(view, y);
        for (int x = 0; ok && x < view.width; x += ChunkPixels) {
            const int count = view.width - x < ChunkPixels ? view.width - x : ChunkPixels;
            encodePixels(row, x, count, chunk);
            const auto length = static_cast<size_t>(count) * 3;
            ok = std::fwrite(chunk, 1, length, file) == length;
        }
        ok = ok && std::fwrite(zeros, 1, padding, file) == padding;
    }
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
