#include "platform/core/display.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/bitmap_file.h"
#include "platform/core/data_root.h"
#include "platform/core/keyed_blit.h"
#include "platform/core/quoted.h"

// A loaded picture: its pixels and, for keyed drawing, the runs of its opaque pixels.
struct SurfaceHandle {
    std::vector<uint16_t> pixels;
    int width = 0;
    int height = 0;
    OpaqueRuns runs;
};

uint64_t drawnPixelCount = 0;

namespace {

Presenter* presenter = nullptr;
std::vector<uint16_t> backBuffer;
int backWidth = 0;
int backHeight = 0;
// Drawing goes to the back buffer only between beginFrame and shutdown, unless skipped.
bool drawing = false;
bool drawingSkipped = false;
// The display owns every surface, so shutdown releases what a scene still holds.
std::vector<std::unique_ptr<SurfaceHandle>> liveSurfaces;
// Scenes load the same files on every entry, and decoding them again cost more than drawing
// their frames; a file is decoded again only when its size or time of writing has changed.
struct FileStamp {
    uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const FileStamp&) const = default;
};
struct DecodedFile {
    FileStamp stamp;
    SurfaceHandle surface;
};
std::map<std::string, DecodedFile> decodedFiles;
std::string lastError;
bool reportLoadFailures = true;
// Each file that cannot be loaded is reported once per game, not on every scene entry.
std::set<std::string> reported;

void reportLoadFailure(const std::string& fileName, const std::string& reason) {
    if (reportLoadFailures && reported.insert(fileName).second) {
        std::fprintf(stderr, "rings: cannot load %s: %s\n", escaped(fileName).c_str(),
                     reason.c_str());
    }
}

Surface makeSurface(int width, int height, std::vector<uint16_t>&& pixels) {
    auto handle = std::make_unique<SurfaceHandle>();
    handle->width = width;
    handle->height = height;
    handle->pixels = std::move(pixels);
    findOpaqueRuns(handle->pixels.data(), width, height, handle->runs);
    liveSurfaces.push_back(std::move(handle));
    return liveSurfaces.back().get();
}

// False when the file cannot be looked at; such a file is never taken from the kept ones.
bool stampOf(const std::string& path, FileStamp& stamp) {
    std::error_code error;
    stamp.size = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    stamp.written = std::filesystem::last_write_time(path, error);
    return !error;
}

// A surface of its own (the caller may paint it), with the kept file's pixels and runs.
Surface surfaceFromKept(const SurfaceHandle& kept) {
    liveSurfaces.push_back(std::make_unique<SurfaceHandle>(kept));
    return liveSurfaces.back().get();
}

void draw(const SurfaceHandle& surface, const BlitRect& from, int x, int y, bool keyed) {
    drawnPixelCount += static_cast<uint64_t>(from.width) * static_cast<uint64_t>(from.height);
    if (keyed) {
        blitKeyed(surface.runs, surface.width, from, backBuffer.data(), backWidth, x, y);
    } else {
        blitPlain(PixelRows{surface.pixels.data(), surface.width}, from, backBuffer.data(),
                  backWidth, x, y);
    }
}

} // namespace

bool initDisplay(Presenter& shownBy, int width, int height, int bitsPerPixel) {
    lastError.clear();
    if (bitsPerPixel != 16) {
        lastError = "only a 16-bit display is supported";
        return false;
    }
    presenter = &shownBy;
    backWidth = width;
    backHeight = height;
    backBuffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return shownBy.openDisplay(width, height, lastError);
}

const std::string& displayError() {
    return lastError;
}

void setLoadFailuresReported(bool reported) {
    reportLoadFailures = reported;
}

void shutdownDisplay() {
    if (presenter != nullptr) {
        presenter->closeDisplay();
        presenter = nullptr;
    }
    liveSurfaces.clear();
    decodedFiles.clear();
    reported.clear();
    drawingSkipped = false; // each run says again whether it draws
    backBuffer.clear();
    backBuffer.shrink_to_fit();
    backWidth = 0;
    backHeight = 0;
    drawing = false;
}

Surface createSurface(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    return makeSurface(
        width, height,
        std::vector<uint16_t>(static_cast<size_t>(width) * static_cast<size_t>(height)));
}

Surface loadBitmap(const char* fileName) {
    const std::string path = dataPath(fileName);
    // Stamped before reading: a file changed meanwhile is kept with its older stamp and so
    // decoded again next time.
    FileStamp stamp;
    const bool stamped = stampOf(path, stamp);
    if (stamped) {
        const auto kept = decodedFiles.find(path);
        if (kept != decodedFiles.end() && kept->second.stamp == stamp) {
            return surfaceFromKept(kept->second.surface);
        }
    }
    std::string error;
    DecodedBitmap picture;
    if (!readBitmapFile(path, picture, error)) {
        decodedFiles.erase(path);
        reportLoadFailure(path, error);
        return nullptr;
    }
    Surface surface = makeSurface(picture.width, picture.height, std::move(picture.pixels));
    if (stamped) {
        decodedFiles[path] = DecodedFile{stamp, *surface};
    }
    return surface;
}

int liveSurfaceCount() {
    return static_cast<int>(liveSurfaces.size());
}

void releaseSurface(Surface surface) {
    const auto found = std::find_if(
        liveSurfaces.begin(), liveSurfaces.end(),
        [surface](const std::unique_ptr<SurfaceHandle>& s) { return s.get() == surface; });
    if (found != liveSurfaces.end()) {
        liveSurfaces.erase(found);
    }
}

void beginFrame() {
    if (presenter != nullptr) {
        presenter->restoreDisplay();
    }
    drawing = !drawingSkipped && !backBuffer.empty();
}

void setDrawingSkipped(bool skipped) {
    drawingSkipped = skipped;
}

void drawSprite(int x, int y, Surface surface, bool keyed) {
    if (surface == nullptr || !drawing) {
        return;
    }
    int left = 0;
    int top = 0;
    int right = surface->width;
    int bottom = surface->height;
    if (x < 0) {
        left = -x;
        x = 0;
    }
    if (y < 0) {
        top = -y;
        y = 0;
    }
    right = std::min(right, left + (backWidth - x));
    bottom = std::min(bottom, top + (backHeight - y));
    if (left >= right || top >= bottom || x >= backWidth || y >= backHeight) {
        return;
    }
    draw(*surface, BlitRect{left, top, right - left, bottom - top}, x, y, keyed);
}

void drawCell(int x, int y, Surface surface, const CellRect& cell, bool keyed) {
    if (surface == nullptr || !drawing) {
        return;
    }
    int width = cell.right - cell.left;
    int height = cell.bottom - cell.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    // Callers keep cells on the screen and inside the picture; clipping to both keeps a stray
    // one from doing harm. First the cell to the picture, moving the target along with it.
    int left = cell.left;
    int top = cell.top;
    if (left < 0) {
        width += left;
        x -= left;
        left = 0;
    }
    if (top < 0) {
        height += top;
        y -= top;
        top = 0;
    }
    width = std::min(width, surface->width - left);
    height = std::min(height, surface->height - top);
    // Then the target to the screen.
    if (x < 0) {
        width += x;
        left -= x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        top -= y;
        y = 0;
    }
    width = std::min(width, backWidth - x);
    height = std::min(height, backHeight - y);
    if (width <= 0 || height <= 0) {
        return;
    }
    draw(*surface, BlitRect{left, top, width, height}, x, y, keyed);
}

void flipFrame() {
    if (presenter != nullptr && !backBuffer.empty()) {
        presenter->present(backBuffer.data(), backWidth);
    }
}

void drawNumber(uint32_t value, int right, int y, Surface strip, int glyphWidth, int glyphHeight) {
    // Least significant digit first, growing to the left; 0 draws one glyph.
    int k = 0;
    do {
        const int digit = static_cast<int>(value % 10);
        value /= 10;
        drawCell(right - (k + 1) * glyphWidth, y, strip,
                 CellRect{digit * glyphWidth, 0, (digit + 1) * glyphWidth, glyphHeight}, true);
        ++k;
    } while (value != 0);
}

PixelView backBufferView() {
    if (backBuffer.empty()) {
        return PixelView{nullptr, 0, 0, 0};
    }
    return PixelView{backBuffer.data(), backWidth, backHeight, backWidth};
}

int surfaceWidth(Surface surface) {
    return surface == nullptr ? 0 : surface->width;
}
int surfaceHeight(Surface surface) {
    return surface == nullptr ? 0 : surface->height;
}

bool copySurfacePixels(Surface surface, uint16_t* out) {
    if (surface == nullptr) {
        return false;
    }
    std::copy(surface->pixels.begin(), surface->pixels.end(), out);
    return true;
}

void fillSurfacePixels(Surface surface, const uint16_t* pixels) {
    if (surface == nullptr) {
        return;
    }
    std::copy(pixels, pixels + surface->pixels.size(), surface->pixels.begin());
    // The runs describe the old pixels; find them again.
    findOpaqueRuns(surface->pixels.data(), surface->width, surface->height, surface->runs);
}
