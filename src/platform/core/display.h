// The display: off-screen surfaces in RGB565 with black as the transparent colour, a 640 x 480
// back buffer, clipped sprites, unclipped cells, and the one way numbers are drawn.
#pragma once

#include <cstdint>
#include <string>

struct SurfaceHandle;
// Null means "no surface"; it is accepted everywhere and draws nothing.
using Surface = SurfaceHandle*;

// Right and bottom are exclusive.
struct CellRect {
    int left;
    int top;
    int right;
    int bottom;
};

class Presenter;

// Creates the back buffer and asks the presenter to bring up its presentation.
bool initDisplay(Presenter& presenter, int width, int height, int bitsPerPixel);
// Why the last initDisplay failed, one line.
const std::string& displayError();
// Releases the presentation, the back buffer and every surface still loaded, and forgets the
// pictures it has decoded and reported, so a second game in the process starts afresh.
void shutdownDisplay();

Surface createSurface(int width, int height);
// loadBitmap("bmp/x.bmp") reads bmp/x.bmp under the data root (platform/core/data_root.h).
// With false a missing picture is not reported (the caller has said once that none is there).
void setLoadFailuresReported(bool reported);
Surface loadBitmap(const char* fileName);
void releaseSurface(Surface surface);
// Surfaces made and not yet released: a scene's leave brings it back to what it was before
// its enter.
int liveSurfaceCount();

void beginFrame();
// A run that shows and saves no picture (headless, no snapshot) may leave the back buffer
// untouched: frames then draw nothing, and nothing the game keeps depends on what is drawn.
void setDrawingSkipped(bool skipped);
void drawSprite(int x, int y, Surface surface, bool keyed);
void drawCell(int x, int y, Surface surface, const CellRect& cell, bool keyed);
void flipFrame();
void drawNumber(uint32_t value, int right, int y, Surface strip, int glyphWidth, int glyphHeight);

// Pixels covered by every sprite and cell drawn so far (after clipping); for benchmarks.
extern uint64_t drawnPixelCount;

// Read access for snapshots, tests and tools.
struct PixelView {
    const uint16_t* pixels; // first pixel of the top row
    int width;
    int height;
    int pitch; // in pixels
};
PixelView backBufferView();
int surfaceWidth(Surface surface);
int surfaceHeight(Surface surface);
// Copies the surface's pixels (width * height, row by row); false for a null surface.
bool copySurfacePixels(Surface surface, uint16_t* out);
// Paints a surface's pixels (width * height values); for tests and tools.
void fillSurfacePixels(Surface surface, const uint16_t* pixels);
