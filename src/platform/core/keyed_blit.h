// Copying rectangles of RGB565 pixels, plain or with black as the transparent colour. A keyed
// picture is described once, when it is loaded, as the runs of opaque pixels on each row; a
// keyed draw then copies only those runs, each with one memcpy.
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

// The runs of every row, row by row: row r's runs are runs[rowFirst[r] .. rowFirst[r + 1]).
struct OpaqueRuns {
    std::vector<uint32_t> rowFirst;
    std::vector<OpaqueRun> runs;
    std::vector<uint16_t> pixels;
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
