#include "platform/core/keyed_blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

void findOpaqueRuns(const uint16_t* pixels, int width, int height, OpaqueRuns& out) {
    out.rowFirst.assign(1, 0);
    out.runs.clear();
    out.pixels.clear();
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        int x = 0;
        while (x < width) {
            while (x < width && row[x] == 0) {
                ++x;
            }
            const int start = x;
            while (x < width && row[x] != 0) {
                ++x;
            }
            if (x > start) {
                out.runs.push_back(
                    OpaqueRun{start, x - start, static_cast<uint32_t>(out.pixels.size())});
                out.pixels.insert(out.pixels.end(), row + start, row + x);
            }
        }
        out.rowFirst.push_back(static_cast<uint32_t>(out.runs.size()));
    }
}

namespace {

uint16_t* targetRow(uint16_t* target, int pitch, int y) {
    return target + static_cast<ptrdiff_t>(y) * pitch;
}

// Runs are mostly short (a ring's outline is a few pixels wide on most rows), so they are
// copied inline with fixed-size pieces, the last one overlapping the one before; a call to
// memcpy would cost more than the copy. Only long runs are handed to memcpy.
inline void copyRun(uint16_t* out, const uint16_t* in, size_t count) {
    if (count >= 16) {
        if (count > 256) {
            std::memcpy(out, in, count * 2);
            return;
        }
        for (size_t done = 0; done + 16 < count; done += 16) {
            std::memcpy(out + done, in + done, 32);
        }
        std::memcpy(out + count - 16, in + count - 16, 32);
    } else if (count >= 8) {
        std::memcpy(out, in, 16);
        std::memcpy(out + count - 8, in + count - 8, 16);
    } else if (count >= 4) {
        std::memcpy(out, in, 8);
        std::memcpy(out + count - 4, in + count - 4, 8);
    } else if (count >= 2) {
        std::memcpy(out, in, 4);
        std::memcpy(out + count - 2, in + count - 2, 4);
    } else if (count == 1) {
        *out = *in;
    }
}

// Every run of the rows, none cut by the rectangle.
void blitWholeRows(const OpaqueRuns& runs, const BlitRect& from, uint16_t* target, int targetPitch,
                   int x, int y) {
    const OpaqueRun* run = runs.runs.data() + runs.rowFirst[static_cast<size_t>(from.top)];
    const uint16_t* pixels = runs.pixels.data();
    for (int row = 0; row < from.height; ++row) {
        uint16_t* out = targetRow(target, targetPitch, y + row) + x;
        const OpaqueRun* end =
            runs.runs.data() + runs.rowFirst[static_cast<size_t>(from.top + row) + 1];
        for (; run != end; ++run) {
            copyRun(out + run->start, pixels + run->offset, static_cast<size_t>(run->length));
        }
    }
}

} // namespace

void blitKeyed(const OpaqueRuns& runs, int sourceWidth, const BlitRect& from, uint16_t* target,
               int targetPitch, int x, int y) {
    if (from.left == 0 && from.width == sourceWidth) {
        blitWholeRows(runs, from, target, targetPitch, x, y);
        return;
    }
    const int right = from.left + from.width;
    // Shifts a source column to its target column.
    const int shift = x - from.left;
    const uint16_t* pixels = runs.pixels.data();
    for (int row = 0; row < from.height; ++row) {
        const auto sourceY = static_cast<size_t>(from.top) + static_cast<size_t>(row);
        uint16_t* out = targetRow(target, targetPitch, y + row);
        const OpaqueRun* run = runs.runs.data() + runs.rowFirst[sourceY];
        const OpaqueRun* end = runs.runs.data() + runs.rowFirst[sourceY + 1];
        for (; run != end && run->start < right; ++run) {
            const int first = std::max(run->start, from.left);
            const int last = std::min(run->start + run->length, right);
            if (first < last) {
                copyRun(out + (first + shift), pixels + run->offset + (first - run->start),
                        static_cast<size_t>(last - first));
            }
        }
    }
}

void blitPlain(PixelRows source, const BlitRect& from, uint16_t* target, int targetPitch, int x,
               int y) {
    // Row by row with memcpy keeps the back buffer in the cache for the keyed draws after it.
    const size_t rowBytes = static_cast<size_t>(from.width) * 2;
    for (int row = 0; row < from.height; ++row) {
        std::memcpy(targetRow(target, targetPitch, y + row) + x,
                    source.pixels + static_cast<ptrdiff_t>(from.top + row) * source.pitch +
                        from.left,
                    rowBytes);
    }
}
