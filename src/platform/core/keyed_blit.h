// Copying rectangles of RGB565 pixels, plain or with black as the transparent colour. A keyed
// picture is described once, when it is loaded, as the runs of opaque pixels on each row, and as
// the copies of fixed size that write them; a keyed draw of whole rows makes those copies, one
// cut at the sides copies the runs.
#pragma once

#include <cstdint>
#include <vector>

// One run of opaque pixels on a row: columns [start, start + length), whose pixels are
// pixels[offset .. offset + length) of its OpaqueRuns.
struct OpaqueRun {
    int32_t start;
    int32_t length;
    uint32_t offset;
};

// One copy of a fixed number of pixels, from pixels[from ..] of its OpaqueRuns to column x of
// the picture's row.
struct FixedCopy {
    uint16_t row;
    uint16_t x;
    uint32_t from;
};

// The sizes of the fixed copies, in pixels, largest first.
constexpr int FixedCopySizes[] = {32, 16, 8, 4, 2, 1};
constexpr int FixedCopySizeCount = 6;

// The runs of every row, row by row: row r's runs are runs[rowFirst[r] .. rowFirst[r + 1]).
// The same runs as copies of fixed size, each size in a list of its own: a run of n pixels is
// the largest size not above n, as many times as it takes to cover the run, the last one moved
// back to end with it (so it may copy again a few pixels the one before did).
struct OpaqueRuns {
    std::vector<uint32_t> rowFirst;
    std::vector<OpaqueRun> runs;
    std::vector<uint16_t> pixels;
    std::vector<FixedCopy> copies[FixedCopySizeCount];
    bool fixedCopies = false; // false for a picture too big for a copy's row and column
};

// Pixels seen as rows; pitch is in pixels.
struct PixelRows {
    const uint16_t* pixels;
    int pitch;
};

// A rectangle of the source, inside it.
struct BlitRect {
    int left;
    int top;
    int width;
    int height;
};

// Finds the opaque runs of a width x height picture whose rows are width pixels apart.
void findOpaqueRuns(const uint16_t* pixels, int width, int height, OpaqueRuns& out);

// Copies the opaque pixels of the source rectangle to (x, y) of the target; the whole
// rectangle lands inside the target.
void blitKeyed(const OpaqueRuns& runs, int sourceWidth, const BlitRect& from, uint16_t* target,
               int targetPitch, int x, int y);
// Copies every pixel of the source rectangle to (x, y), row by row.
void blitPlain(PixelRows source, const BlitRect& from, uint16_t* target, int targetPitch, int x,
               int y);
