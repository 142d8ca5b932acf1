// How long showing one frame takes in a real window: with the renderer the game picks, and with
// OpenGL and SDL's software renderer (the picture then scaled by hand) asked for by name. Run under
// a display, e.g.
//   xvfb-run -s "-screen 0 1920x1080x24" ./present_timing [frames]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/sdl_backend.h"

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A picture with detail everywhere, so no path can take a short cut over flat areas.
void paintBackBuffer(Surface canvas, std::vector<uint16_t>& pixels, int frame) {
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            pixels[static_cast<size_t>(y) * 640 + x] =
                static_cast<uint16_t>(x * 37 + y * 2053 + frame * 7); // wraps on purpose
        }
    }
    fillSurfacePixels(canvas, pixels.data());
    beginFrame();
    drawSprite(0, 0, canvas, false);
}

// The backend keeps its renderer to itself; SDL knows it through the one window there is.
std::string rendererInUse() {
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
        SDL_RendererInfo info{};
        if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0) {
            return info.name;
        }
    }
    return "?";
}

struct Result {
    std::string renderer;
    double medianMs;
    double meanMs;
    double cpuMsPerFrame;
};

bool measure(const char* renderDriver, int scale, int frames, Result& result) {
    std::unique_ptr<SystemBackend> backend = createSdlBackend(SdlOptions{true, scale});
    std::string error;
    if (!backend->openWindow(error)) {
        std::fprintf(stderr, "present_timing: %s\n", error.c_str());
        return false;
    }
    // Read when the renderer is created, which initDisplay does.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver);
    if (!initDisplay(*backend, 640, 480, 16)) {
        std::fprintf(stderr, "present_timing: the display cannot be set up\n");
        shutdownDisplay();
        return false;
    }
    result.renderer = rendererInUse();

    Surface canvas = createSurface(640, 480);
    std::vector<uint16_t> pixels(640 * 480);
    std::vector<double> times;
    SystemEvent event{};
    // Let the window appear and the renderer warm up before timing.
    for (int i = 0; i < 30; ++i) {
        while (backend->nextEvent(event)) {
        }
        paintBackBuffer(canvas, pixels, i);
        flipFrame();
    }
    double cpu = 0;
    double wall = 0;
    for (int i = 0; i < frames; ++i) {
        while (backend->nextEvent(event)) {
        }
        paintBackBuffer(canvas, pixels, i);
        const double cpu0 = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        flipFrame();
        const auto t1 = std::chrono::steady_clock::now();
        cpu += processCpuSeconds() - cpu0;
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        wall += ms;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    result.medianMs = times[times.size() / 2];
    result.meanMs = wall / frames;
    result.cpuMsPerFrame = cpu * 1000.0 / frames;
    releaseSurface(canvas);
    shutdownDisplay();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    std::printf("present of one 640x480 frame, %d frames each\n", frames);
    std::printf("%-22s %-10s %10s %10s %14s\n", "asked for", "renderer", "median ms", "mean ms",
                "cpu ms/frame");
    struct Config {
        const char* label;
        const char* driver;
        int scale;
    };
    const Config configs[] = {
        {"x2, default", "", 2}, {"x2, opengl", "opengl", 2}, {"x2, software", "software", 2},
        {"x1, default", "", 1}, {"x3, default", "", 3},
    };
    for (const Config& c : configs) {
        Result r;
        if (!measure(c.driver, c.scale, frames, r)) {
            return 1;
        }
        std::printf("%-22s %-10s %10.2f %10.2f %14.2f\n", c.label, r.renderer.c_str(), r.medianMs,
                    r.meanMs, r.cpuMsPerFrame);
    }
    return 0;
}
