#include "platform/sdl_icon.h"

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/icon.h"

namespace {

// Large enough for a task bar at double scale; window managers scale it down as they need.
constexpr int WindowIconSize = 64;

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

} // namespace

void showWindowIcon(SDL_Window* window) {
    std::vector<uint8_t> pixels = paintIcon(WindowIconSize);
    const std::unique_ptr<SDL_Surface, SurfaceFree> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), WindowIconSize, WindowIconSize, 32,
                                           WindowIconSize * 4, SDL_PIXELFORMAT_RGBA32));
    // A window without its icon is still a window: nothing to report.
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface.get());
    }
}
