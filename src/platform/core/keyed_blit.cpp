#include "platform/core/keyed_blit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void addFixedCopies(const OpaqueRun& run, int row, OpaqueRuns& out) {
    int size = 0;
    while (FixedCopySizes[size] > run.length) {
        ++size;
    }
    const int pixels = FixedCopySizes[size];
    auto add = [&](int at) {
        out.copies[size].push_back(FixedCopy{static_cast<uint16_t>(row),
                                             static_cast<uint16_t>(run.start + at),
                                             run.offset + static_cast<uint32_t>(at)});
    };
    for (int at = 0; at + pixels < run.length; at += pixels) {
        add(at);
    }
    add(run.length - pixels);
}

} // namespace

void findOpaqueRuns(const uint16_t* pixels, int width, int height, OpaqueRuns& out) {
    out.rowFirst.assign(1, 0);
    out.runs.clear();
    out.pixels.clear();
    for (std::vector<FixedCopy>& copies : out.copies) {
        copies.clear();
    }
    out.fixedCopies = width <= UINT16_MAX + 1 && height <= UINT16_MAX + 1;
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
                if (out.fixedCopies) {
                    addFixedCopies(out.runs.back(), y, out);
                }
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

// One list of copies of one size: a loop of the same copy every time, with no choice to make
// for each run, which cost more than the copy when runs of every length came in turn.
template <int Pixels>
void makeCopies(const std::vector<FixedCopy>& copies, const uint16_t* pixels, uint16_t* target,
                int targetPitch) {
    for (const FixedCopy& copy : copies) {
        std::memcpy(targetRow(target, targetPitch, copy.row) + copy.x, pixels + copy.from,
                    static_cast<size_t>(Pixels) * 2);
    }
}

// The whole picture, none of it cut: every copy of each size. Within one picture no two runs
// share a pixel, so the order of the copies does not matter.
void blitWhole(const OpaqueRuns& runs, uint16_t* target, int targetPitch, int x, int y) {
    uint16_t* origin = targetRow(target, targetPitch, y) + x;
    const uint16_t* pixels = runs.pixels.data();
    makeCopies<FixedCopySizes[0]>(runs.copies[0], pixels, origin, targetPitch);
    makeCopies<FixedCopySizes[1]>(runs.copies[1], pixels, origin, targetPitch);
    makeCopies<FixedCopySizes[2]>(runs.copies[2], pixels, origin, targetPitch);
    makeCopies<FixedCopySizes[3]>(runs.copies[3], pixels, origin, targetPitch);
    makeCopies<FixedCopySizes[4]>(runs.copies[4], pixels, origin, targetPitch);
    makeCopies<FixedCopySizes[5]>(runs.copies[5], pixels, origin, targetPitch);
}

} // namespace

void blitKeyed(const OpaqueRuns& runs, int sourceWidth, const BlitRect& from, uint16_t* target,
               int targetPitch, int x, int y) {
    const int sourceHeight = static_cast<int>(runs.rowFirst.size()) - 1;
    if (runs.fixedCopies && from.left == 0 && from.top == 0 && from.width == sourceWidth &&
        from.height == sourceHeight) {
        blitWhole(runs, target, targetPitch, x, y);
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
