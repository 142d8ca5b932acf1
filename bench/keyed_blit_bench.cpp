// The display's colour-keyed blit next to SDL's RLE blitter, side by side on the same pictures
// and the same places, clipping at the screen's edges included. Before timing, both draw the
// same scene and the pixels are compared: the benchmark refuses to time a blit that differs.
// The ratio ours / SDL is printed per picture at the end; the budget is 1 (at least as fast).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless_backend.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Places = 64;

struct SdlSurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceFree>;

struct Picture {
    std::string name;
    Surface ours = nullptr;
    std::vector<uint16_t> pixels;
    SdlSurface theirs;
    std::vector<SDL_Point> places;
};

std::vector<std::unique_ptr<Picture>> pictures;
SdlSurface sdlTargetOwner;
SDL_Surface* sdlTarget = nullptr;

// Places spread over the screen and a little past every edge, the same for both blitters.
std::vector<SDL_Point> placesFor(int width, int height) {
    std::vector<SDL_Point> places;
    uint32_t state = 12345;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < Places; ++i) {
        places.push_back(
            SDL_Point{next(Width + width) - width / 2, next(Height + height) - height / 2});
    }
    return places;
}

std::unique_ptr<Picture> load(const char* name) {
    auto picture = std::make_unique<Picture>();
    picture->name = name;
    picture->ours = loadBitmap((std::string("bmp/") + name + ".bmp").c_str());
    if (picture->ours == nullptr) {
        std::exit(1);
    }
    const int w = surfaceWidth(picture->ours);
    const int h = surfaceHeight(picture->ours);
    picture->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    copySurfacePixels(picture->ours, picture->pixels.data());
    picture->theirs.reset(SDL_CreateRGBSurfaceWithFormatFrom(picture->pixels.data(), w, h, 16,
                                                             w * 2, SDL_PIXELFORMAT_RGB565));
    SDL_SetSurfaceBlendMode(picture->theirs.get(), SDL_BLENDMODE_NONE);
    SDL_SetColorKey(picture->theirs.get(), SDL_TRUE, 0);
    SDL_SetSurfaceRLE(picture->theirs.get(), 1);
    picture->places = placesFor(w, h);
    return picture;
}

void drawOurs(const Picture& picture) {
    for (const SDL_Point& p : picture.places) {
        drawSprite(p.x, p.y, picture.ours, true);
    }
}

void drawTheirs(const Picture& picture) {
    for (const SDL_Point& p : picture.places) {
        SDL_Rect to{p.x, p.y, 0, 0};
        SDL_BlitSurface(picture.theirs.get(), nullptr, sdlTarget, &to);
    }
}

// Both targets start from the same background, then draw the picture everywhere.
bool sameResult(const Picture& picture, Surface background, const std::vector<uint16_t>& back) {
    drawSprite(0, 0, background, false);
    std::memcpy(sdlTarget->pixels, back.data(), back.size() * 2);
    drawOurs(picture);
    drawTheirs(picture);
    const PixelView view = backBufferView();
    for (int y = 0; y < Height; ++y) {
        const auto* row =
            static_cast<const uint16_t*>(sdlTarget->pixels) + y * sdlTarget->pitch / 2;
        if (std::memcmp(view.pixels + y * view.pitch, row, Width * 2) != 0) {
            std::fprintf(stderr, "keyed_blit_bench: %s differs from SDL on row %d\n",
                         picture.name.c_str(), y);
            return false;
        }
    }
    return true;
}

void oursBench(benchmark::State& state, const Picture* picture) {
    for (auto _ : state) {
        drawOurs(*picture);
        benchmark::ClobberMemory();
    }
}

void sdlBench(benchmark::State& state, const Picture* picture) {
    for (auto _ : state) {
        drawTheirs(*picture);
        benchmark::ClobberMemory();
    }
}

// Keeps the fastest time of each benchmark and prints ours / SDL per picture.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const std::string name = run.benchmark_name();
            const double time = run.GetAdjustedRealTime();
            auto found = fastest.find(name);
            if (found == fastest.end() || time < found->second) {
                fastest[name] = time;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nours / SDL's RLE blit, %d places each (budget 1):\n", Places);
        for (const auto& p : pictures) {
            const auto ours = fastest.find("ours/" + p->name);
            const auto sdl = fastest.find("sdl/" + p->name);
            if (ours == fastest.end() || sdl == fastest.end() || sdl->second <= 0) {
                continue;
            }
            std::printf("  %-8s %8.2f us / %8.2f us = %5.2f\n", p->name.c_str(), ours->second,
                        sdl->second, ours->second / sdl->second);
        }
    }

  private:
    std::map<std::string, double> fastest;
};

} // namespace

int main(int argc, char** argv) {
    if (chdir(RINGS_RUN_DIR) != 0) {
        std::fprintf(stderr, "keyed_blit_bench: cannot enter %s\n", RINGS_RUN_DIR);
        return 1;
    }
    HeadlessBackend backend;
    if (!initDisplay(backend, Width, Height, 16)) {
        std::fprintf(stderr, "keyed_blit_bench: no display\n");
        return 1;
    }
    beginFrame();
    sdlTargetOwner.reset(
        SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 16, SDL_PIXELFORMAT_RGB565));
    sdlTarget = sdlTargetOwner.get();
    Surface background = loadBitmap("bmp/back.bmp");
    std::vector<uint16_t> back(static_cast<size_t>(Width) * Height);
    if (sdlTarget == nullptr || !copySurfacePixels(background, back.data())) {
        std::fprintf(stderr, "keyed_blit_bench: no target\n");
        return 1;
    }
    for (const char* name :
         {"ring12", "ring13", "ring14", "ring15", "ring45", "player", "shot", "ready", "press"}) {
        pictures.push_back(load(name));
    }
    bool same = true;
    for (const auto& p : pictures) {
        same = sameResult(*p, background, back) && same;
        benchmark::RegisterBenchmark(("ours/" + p->name).c_str(), oursBench, p.get())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("sdl/" + p->name).c_str(), sdlBench, p.get())
            ->Unit(benchmark::kMicrosecond);
    }
    if (!same) {
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    pictures.clear();
    sdlTargetOwner.reset();
    shutdownDisplay();
    return 0;
}
