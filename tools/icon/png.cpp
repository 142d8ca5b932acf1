/*
 * Encodes RGBA pixels as a PNG in memory. encodePng picks a filter for each row, joins the
 * filtered rows into one buffer, compresses that as a single stream and wraps it in chunks with
 * their checksums. Predictions come from the unfiltered pixels, so the rows are read straight from
 * the caller's buffer, which must hold width * height * 4 bytes.
 */
#include "icon/png.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "icon/deflate.h"

namespace {

constexpr size_t PixelBytes = 4; // RGBA, 8 bits each

// Entry n is what eight single-bit steps make of the byte n, so crc32 can take a whole byte with
// one lookup.
std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

uint32_t crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = makeCrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

void putBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void putChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& body) {
    putBig32(out, static_cast<uint32_t>(body.size()));
    // Taken after the length is written: the checksum covers the type and the body, but not the
    // length. A chunk with an empty body still gets the checksum of its type.
    const size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    putBig32(out, crc32(out.data() + start, out.size() - start));
}

// Picks the neighbour closest to left + up - upLeft, with ties going to left, then up; a decoder
// repeats this choice, so the order matters. For 10, 20 and 12 the estimate is 18, the distances
// are 8, 2 and 6, and up wins. Plain ints are used because the estimate can leave the range of a
// byte.
uint8_t paethPredictor(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return static_cast<uint8_t>(left);
    }
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// One scanline under PNG filter type `filter` (0 none, 1 sub, 2 up, 3 average, 4 Paeth), led by
// the type; `above` is the previous row or null for the first.
std::vector<uint8_t> filteredRow(const uint8_t* row, const uint8_t* above, size_t rowBytes,
                                 uint8_t filter) {
    std::vector<uint8_t> out(rowBytes + 1);
    out[0] = filter;
    for (size_t i = 0; i < rowBytes; ++i) {
        // The neighbour is the same channel one pixel back, four bytes away. Outside the picture
        // it counts as 0.
        const int left = i >= PixelBytes ? row[i - PixelBytes] : 0;
        const int up = above != nullptr ? above[i] : 0;
        const int upLeft = above != nullptr && i >= PixelBytes ? above[i - PixelBytes] : 0;
        const std::array<int, 5> predictions = {0, left, up, (left + up) / 2,
                                                paethPredictor(left, up, upLeft)};
        // The difference wraps modulo 256: 5 - 10 is stored as 251, and adding the 10 back gives 5
        // again.
        out[i + 1] = static_cast<uint8_t>(row[i] - predictions[filter]);
    }
    return out;
}

// The usual choice of filter: the one whose bytes, read as signed, sum to the least.
std::vector<uint8_t> bestFilteredRow(const uint8_t* row, const uint8_t* above, size_t rowBytes) {
    std::vector<uint8_t> best;
    // Negative means that no filter has been tried yet. On equal cost the lower filter number
    // stays.
    long bestCost = -1;
    for (uint8_t filter = 0; filter < 5; ++filter) {
        std::vector<uint8_t> candidate = filteredRow(row, above, rowBytes, filter);
        long cost = 0;
        for (size_t i = 1; i < candidate.size(); ++i) {
            // Read as signed, 251 is -5 and costs 5, so small steps down are as cheap as small
            // steps up.
            cost += std::abs(static_cast<int8_t>(candidate[i]));
        }
        if (bestCost < 0 || cost < bestCost) {
            best = std::move(candidate);
            bestCost = cost;
        }
    }
    return best;
}

} // namespace

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int width, int height) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba.data() + rowBytes * static_cast<size_t>(y);
        const std::vector<uint8_t> filtered =
            bestFilteredRow(row, y > 0 ? row - rowBytes : nullptr, rowBytes);
        raw.insert(raw.end(), filtered.begin(), filtered.end());
    }
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(width));
    putBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibCompress(raw));
    putChunk(png, "IEND", {});
    return png;
}
