// How long showing one frame takes in a real window: widened straight into the window surface
// (the game's way) and, side by side, through SDL's software renderer with a streaming texture
// (the way before it), at x1, x2 and full screen, in interleaved runs. Run under a display with a
// window manager, e.g.
//   Xvfb :5 -screen 0 1920x1080x24 & openbox & DISPLAY=:5 ./present_timing [frames] [runs]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/display.h"
#include "platform/sdl/sdl_backend.h"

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

struct Result {
    double medianMs;
    double cpuMsPerFrame;
};

struct Mode {
    const char* name;
    SdlOptions sdl;
};

// throughRenderer: SDL_RENDER_DRIVER names SDL's software renderer, which takes the game off the
// window surface and back to the streaming texture.
bool measure(const Mode& mode, bool throughRenderer, int frames, Result& result) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, throughRenderer ? "software" : "");
    std::unique_ptr<Backend> backend = createSdlBackend(mode.sdl);
    const Platform sdl = backend->services();
    std::string error;
    if (!sdl.window->openWindow(error) || !initDisplay(*sdl.presenter, 640, 480, 16)) {
        std::fprintf(stderr, "present_timing: %s\n",
                     error.empty() ? displayError().c_str() : error.c_str());
        shutdownDisplay();
        return false;
    }
    Surface canvas = createSurface(640, 480);
    std::vector<uint16_t> pixels(640 * 480);
    std::vector<double> times;
    SystemEvent event{};
    // Let the window appear and settle before timing.
    for (int i = 0; i < 30; ++i) {
        while (sdl.events->nextEvent(event)) {
        }
        paintBackBuffer(canvas, pixels, i);
        flipFrame();
        SDL_Delay(10);
    }
    double cpu = 0;
    for (int i = 0; i < frames; ++i) {
        while (sdl.events->nextEvent(event)) {
        }
        paintBackBuffer(canvas, pixels, i);
        const double cpu0 = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        flipFrame();
        const auto t1 = std::chrono::steady_clock::now();
        cpu += processCpuSeconds() - cpu0;
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    result.medianMs = times[times.size() / 2];
    result.cpuMsPerFrame = cpu * 1000.0 / frames;
    releaseSurface(canvas);
    shutdownDisplay();
    return true;
}

double middle(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const Mode modes[] = {
        {"x1", SdlOptions{true, 1, Scaling::Auto}},
        {"x2", SdlOptions{true, 2, Scaling::Auto}},
        {"full screen", SdlOptions{false, 0, Scaling::Auto}},
        {"full, fit", SdlOptions{false, 0, Scaling::Fit}},
    };
    constexpr int ModeCount = 4;
    std::vector<double> wall[ModeCount][2];
    std::vector<double> cpu[ModeCount][2];
    for (int run = 0; run < runs; ++run) {
        for (int m = 0; m < ModeCount; ++m) {
            for (int way = 0; way < 2; ++way) {
                Result r{};
                if (!measure(modes[m], way == 1, frames, r)) {
                    return 1;
                }
                wall[m][way].push_back(r.medianMs);
                cpu[m][way].push_back(r.cpuMsPerFrame);
            }
        }
    }
    std::printf("present of one 640x480 frame, %d frames a run, median of %d interleaved runs\n",
                frames, runs);
    std::printf("%-12s %14s %14s %14s %14s %10s %10s\n", "mode", "surface ms", "texture ms",
                "surface cpu", "texture cpu", "ms ratio", "cpu ratio");
    for (int m = 0; m < ModeCount; ++m) {
        const double ws = middle(wall[m][0]);
        const double wt = middle(wall[m][1]);
        const double cs = middle(cpu[m][0]);
        const double ct = middle(cpu[m][1]);
        std::printf("%-12s %14.3f %14.3f %14.3f %14.3f %10.2f %10.2f\n", modes[m].name, ws, wt, cs,
                    ct, ws / wt, cs / ct);
    }
    std::printf(
        "(cpu: ms of processor time a frame; ratios: window surface / streaming texture)\n");
    return 0;
}
