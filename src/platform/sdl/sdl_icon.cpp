#include "platform/sdl/sdl_icon.h"

#include <SDL.h>

#include <vector>

#include "platform/core/icon.h"
#include "platform/sdl/sdl_handles.h"

namespace {

// Large enough for a task bar at double scale; window managers scale it down as they need.
constexpr int WindowIconSize = 64;

} // namespace

void showWindowIcon(SDL_Window* window) {
    std::vector<uint8_t> pixels = paintIcon(WindowIconSize);
    const SdlSurfaceHandle surface(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), WindowIconSize, WindowIconSize, 32,
                                           WindowIconSize * 4, SDL_PIXELFORMAT_RGBA32));
    // A window without its icon is still a window: nothing to report.
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface.get());
    }
}
