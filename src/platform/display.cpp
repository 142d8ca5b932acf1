/*
 * Draws RGB565 pictures into a back buffer in memory and hands the finished frame to a backend.
 * After initDisplay, a frame runs beginFrame, the draw calls, then flipFrame; drawing before the
 * first beginFrame does nothing, because the target is still null. Pictures come from loadBitmap
 * or createSurface, and both go through makeSurface, which links them into the list that
 * shutdownDisplay empties. All this state is global and unlocked, so calls must not overlap
 * between threads.
 */
#include "platform/display.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "platform/backend.h"
#include "platform/bmp_reader.h"

// A loaded picture: our own copy of the pixels, seen by SDL twice, once plain for the
// backgrounds and once colour-keyed with RLE for everything drawn over them.
struct SurfaceHandle {
    // Both SDL surfaces point into this buffer without owning it, so it must not be reallocated
    // while they exist.
    std::vector<uint16_t> pixels;
    int width = 0;
    int height = 0;
    SDL_Surface* plain = nullptr;
    SDL_Surface* keyed = nullptr;
    // Every live surface is on one list, so shutdown can release what a scene still holds.
    SurfaceHandle* previous = nullptr;
    SurfaceHandle* next = nullptr;
};

// Running total of pixels given to the blits and row copies, transparent ones included.
uint64_t drawnPixelCount = 0;

namespace {

SystemBackend* displayBackend = nullptr;
SDL_Surface* backBuffer = nullptr;
SDL_Surface* drawTarget = nullptr;
SurfaceHandle* liveSurfaces = nullptr;
std::string lastError;
std::string dataRoot;
bool reportLoadFailures = true;
// 64 MiB (67,108,864 bytes), checked before the read buffer is allocated.
constexpr size_t MaxBitmapFileBytes = 64u << 20;

// Wraps the handle's pixels without copying them; the pitch is width * 2 because a pixel takes two
// bytes and rows have no padding.
SDL_Surface* wrapPixels(SurfaceHandle& handle, bool keyed) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(handle.pixels.data(), handle.width, handle.height, 16,
                                           handle.width * 2, SDL_PIXELFORMAT_RGB565);
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    if (keyed) {
        // Key 0 is black in RGB565, so pure black pixels are the transparent ones, and RLE lets
        // SDL skip whole runs of them.
        SDL_SetColorKey(surface, SDL_TRUE, 0);
        SDL_SetSurfaceRLE(surface, 1);
    }
    return surface;
}

// A handle with no predecessor is the head, so the list start moves on to its successor. The
// handle's own links stay stale, which is fine only because releaseSurface deletes it straight
// after.
void unlink(SurfaceHandle* handle) {
    if (handle->previous != nullptr) {
        handle->previous->next = handle->next;
    } else {
        liveSurfaces = handle->next;
    }
    if (handle->next != nullptr) {
        handle->next->previous = handle->previous;
    }
}

bool readWholeFile(const char* fileName, std::vector<uint8_t>& bytes, std::string& error) {
    // Non-blocking, so a FIFO in a picture's place is refused below instead of hanging the game.
    const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Once fdopen succeeds the stream owns the descriptor and fclose closes both; only when it
    // fails is the raw descriptor closed by itself.
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (file == nullptr) {
        // The reason is taken before the close below, which could overwrite errno.
        error = errno == ENOENT ? "no such file" : std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        error = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > MaxBitmapFileBytes) {
        std::fclose(file);
        error = "file too large";
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    // A short read is not a failure here: the vector shrinks to the bytes that arrived and the
    // decoder gets those.
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    bytes.resize(got);
    return true;
}

// Each file that cannot be loaded is reported once per run, not on every scene entry.
void reportLoadFailure(const std::string& fileName, const std::string& reason) {
    static std::set<std::string> reported;
    // With reporting off, the name is not recorded either, so the same file can still be reported
    // once reporting is turned on.
    if (reportLoadFailures && reported.insert(fileName).second) {
        std::fprintf(stderr, "rings: cannot load %s: %s\n", fileName.c_str(), reason.c_str());
    }
}

// SDL_LowerBlit does no clipping, so the rectangle must already lie inside both surfaces;
// drawSprite sees to that.
void blit(SDL_Surface* source, const SDL_Rect& from, int x, int y) {
    SDL_Rect sourceRect = from;
    SDL_Rect targetRect{x, y, from.w, from.h};
    drawnPixelCount += static_cast<uint64_t>(from.w) * static_cast<uint64_t>(from.h);
    SDL_LowerBlit(source, &sourceRect, drawTarget, &targetRect);
}

// Unkeyed drawing is a plain copy. Row by row with memcpy keeps the back buffer in the cache,
// where SDL's own copy streams past it and makes every keyed blit after it miss.
void copyRows(const SurfaceHandle& source, const SDL_Rect& from, int x, int y) {
    drawnPixelCount += static_cast<uint64_t>(from.w) * static_cast<uint64_t>(from.h);
    auto* target = static_cast<uint8_t*>(drawTarget->pixels);
    const size_t rowBytes = static_cast<size_t>(from.w) * 2;
    for (int row = 0; row < from.h; ++row) {
        // Source rows lie exactly width pixels apart, while the target advances by its pitch in
        // bytes, since SDL may pad its rows.
        const uint16_t* sourceRow =
            source.pixels.data() +
            static_cast<size_t>(from.y + row) * static_cast<size_t>(source.width) + from.x;
        std::memcpy(target + static_cast<size_t>(y + row) * static_cast<size_t>(drawTarget->pitch) +
                        static_cast<size_t>(x) * 2,
                    sourceRow, rowBytes);
    }
}

} // namespace

bool initDisplay(SystemBackend& backend, int width, int height, int bitsPerPixel) {
    lastError.clear();
    // The back buffer, the pictures and copyRows all count on two bytes per pixel.
    if (bitsPerPixel != 16) {
        lastError = "only a 16-bit display is supported";
        return false;
    }
    displayBackend = &backend;
    backBuffer = SDL_CreateRGBSurfaceWithFormat(0, width, height, 16, SDL_PIXELFORMAT_RGB565);
    if (backBuffer == nullptr) {
        lastError = std::string("cannot create the back buffer: ") + SDL_GetError();
        return false;
    }
    SDL_FillRect(backBuffer, nullptr, 0);
    return backend.openDisplay(width, height, lastError);
}

const std::string& displayError() {
    return lastError;
}

// Surfaces that callers still hold are deleted here, so they must not be drawn or released
// afterwards. A second call finds the pointers null and does nothing.
void shutdownDisplay() {
    if (displayBackend != nullptr) {
        displayBackend->closeDisplay();
        displayBackend = nullptr;
    }
    while (liveSurfaces != nullptr) {
        releaseSurface(liveSurfaces);
    }
    if (backBuffer != nullptr) {
        SDL_FreeSurface(backBuffer);
        backBuffer = nullptr;
    }
    drawTarget = nullptr;
}

namespace {

Surface makeSurface(int width, int height, std::vector<uint16_t>&& pixels) {
    auto* handle = new SurfaceHandle;
    handle->width = width;
    handle->height = height;
    // The pixels must move in before wrapPixels runs, as it takes the address of the handle's own
    // buffer.
    handle->pixels = std::move(pixels);
    handle->plain = wrapPixels(*handle, false);
    handle->keyed = wrapPixels(*handle, true);
    handle->next = liveSurfaces;
    if (liveSurfaces != nullptr) {
        liveSurfaces->previous = handle;
    }
    liveSurfaces = handle;
    // The handle is already linked at this point because releaseSurface unlinks it;
    // SDL_FreeSurface accepts null, so either view may be missing.
    if (handle->plain == nullptr || handle->keyed == nullptr) {
        releaseSurface(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

// The pixels start at zero, so a new surface is black when drawn plain and wholly transparent when
// drawn keyed.
Surface createSurface(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    return makeSurface(
        width, height,
        std::vector<uint16_t>(static_cast<size_t>(width) * static_cast<size_t>(height)));
}

void setDataRoot(const std::string& directory, bool reportFailures) {
    dataRoot = directory;
    reportLoadFailures = reportFailures;
}

Surface loadBitmap(const char* name) {
    // Root "data" and name "a.bmp" give "data/a.bmp"; with no root the name is used as it stands.
    const std::string fileName = dataRoot.empty() ? name : dataRoot + "/" + name;
    std::vector<uint8_t> bytes;
    std::string error;
    DecodedBitmap picture;
    if (!readWholeFile(fileName.c_str(), bytes, error) ||
        !decodeBmp(bytes.data(), bytes.size(), picture, error)) {
        reportLoadFailure(fileName, error);
        return nullptr;
    }
    Surface surface = makeSurface(picture.width, picture.height, std::move(picture.pixels));
    if (surface == nullptr) {
        reportLoadFailure(fileName, "cannot create a surface");
    }
    return surface;
}

void releaseSurface(Surface surface) {
    if (surface == nullptr) {
        return;
    }
    // The order matters: unlinking reads the handle's links, and the SDL views go before the
    // pixels they point into.
    unlink(surface);
    SDL_FreeSurface(surface->plain);
    SDL_FreeSurface(surface->keyed);
    delete surface;
}

void beginFrame() {
    if (displayBackend != nullptr) {
        displayBackend->restoreDisplay();
    }
    drawTarget = backBuffer;
}

// Clips by hand, because neither copying path below checks bounds. A 20-pixel-wide picture at x =
// -5 gets left = 5 and x = 0, so its columns 5 to 19 land on target columns 0 to 14.
void drawSprite(int x, int y, Surface surface, bool keyed) {
    if (surface == nullptr || drawTarget == nullptr) {
        return;
    }
    const int targetWidth = drawTarget->w;
    const int targetHeight = drawTarget->h;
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
    // On a target 640 wide, a 20-pixel-wide picture at x = 630 keeps right = 0 + (640 - 630) = 10
    // columns.
    if (x + (right - left) > targetWidth) {
        right = left + (targetWidth - x);
    }
    if (y + (bottom - top) > targetHeight) {
        bottom = top + (targetHeight - y);
    }
    // A picture wholly off the left edge ends inverted, such as left = 30 against right = 20, and
    // must stop here before a negative size reaches the copy.
    if (left >= right || top >= bottom || x >= targetWidth || y >= targetHeight) {
        return;
    }
    const SDL_Rect visible{left, top, right - left, bottom - top};
    if (keyed) {
        blit(surface->keyed, visible, x, y);
    } else {
        copyRows(*surface, visible, x, y);
    }
}

void drawCell(int x, int y, Surface surface, const CellRect& cell, bool keyed) {
    if (surface == nullptr || drawTarget == nullptr) {
        return;
    }
    // Callers keep cells on the screen; SDL's own clipping keeps a stray one from doing harm.
    SDL_Rect sourceRect{cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top};
    SDL_Rect targetRect{x, y, sourceRect.w, sourceRect.h};
    // Right and bottom are exclusive, so left 16 and right 32 make 16 columns; an empty or
    // inverted cell draws nothing.
    if (sourceRect.w <= 0 || sourceRect.h <= 0) {
        return;
    }
    // Counts the whole cell even if SDL then clips it, whereas drawSprite counts only what is left
    // after clipping.
    drawnPixelCount += static_cast<uint64_t>(sourceRect.w) * static_cast<uint64_t>(sourceRect.h);
    SDL_BlitSurface(keyed ? surface->keyed : surface->plain, &sourceRect, drawTarget, &targetRect);
}

// The backend receives the pitch in pixels, so SDL's byte count is halved: 1280 bytes become 640.
void flipFrame() {
    if (displayBackend != nullptr && backBuffer != nullptr) {
        displayBackend->present(static_cast<const uint16_t*>(backBuffer->pixels),
                                backBuffer->pitch / 2);
    }
}

void drawNumber(uint32_t value, int right, int y, Surface strip, int glyphWidth, int glyphHeight) {
    // Least significant digit first, growing to the left; 0 draws one glyph.
    int k = 0;
    do {
        const int digit = static_cast<int>(value % 10);
        value /= 10;
        // The strip holds the digits 0 to 9 side by side. For 305 with right = 100 and glyphs 8
        // wide, 5 goes to x = 92, 0 to 84 and 3 to 76.
        drawCell(right - (k + 1) * glyphWidth, y, strip,
                 CellRect{digit * glyphWidth, 0, (digit + 1) * glyphWidth, glyphHeight}, true);
        ++k;
    } while (value != 0);
}

// The view borrows the back buffer's memory, so it is good only until shutdownDisplay frees it.
PixelView backBufferView() {
    if (backBuffer == nullptr) {
        return PixelView{nullptr, 0, 0, 0};
    }
    return PixelView{static_cast<const uint16_t*>(backBuffer->pixels), backBuffer->w, backBuffer->h,
                     backBuffer->pitch / 2};
}

int surfaceWidth(Surface surface) {
    return surface == nullptr ? 0 : surface->width;
}
int surfaceHeight(Surface surface) {
    return surface == nullptr ? 0 : surface->height;
}

// The caller's array needs room for width * height pixels, written row after row without padding.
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
    // Copying in place keeps the buffer's address, so the plain view shows the new pixels without
    // being rebuilt.
    std::copy(pixels, pixels + surface->pixels.size(), surface->pixels.begin());
    // The keyed view may hold an RLE encoding of the old pixels; make a fresh one.
    SDL_FreeSurface(surface->keyed);
    surface->keyed = wrapPixels(*surface, true);
}
