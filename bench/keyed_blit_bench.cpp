// The display's colour-keyed blit next to SDL's RLE blitter, side by side on the same pictures
// and the same places, clipping at the screen's edges included. Before timing, both draw the
// same scene and the pixels are compared: the benchmark refuses to time a blit that differs.
// The two take turns in rounds, a batch of draws each, and each round's ratio ours / SDL counts;
// the budget is 1 (at least as fast). Any --benchmark_* option runs them as Google Benchmark
// cases instead, e.g. to profile one picture.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/display.h"
#include "platform/core/headless_backend.h"
#include "side_by_side.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
// One timed draw of a picture is a pass over all 64 places, so the microseconds shown are for 64
// blits, not for one.
constexpr int Places = 64;

struct SdlSurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceFree>;

// Member order matters: theirs borrows the memory of pixels, and members are destroyed in reverse,
// so the SDL surface goes before its buffer. Resizing pixels after load would leave theirs
// pointing at freed memory. The destructor does not release ours, which is a plain handle.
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
    // The fixed seed gives the same places in every run, so figures of separate runs can be
    // compared. The unsigned arithmetic wraps modulo 2^32, and the shift drops the low bits, which
    // repeat with short periods in such a generator.
    uint32_t state = 12345;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < Places; ++i) {
        // For a picture 64 wide, next(704) - 32 gives x from -32 to 671: at most half is cut off
        // at the left, while from 640 on nothing is visible and only the clipping is left to do.
        // The braces guarantee that x is drawn before y.
        places.push_back(
            SDL_Point{next(Width + width) - width / 2, next(Height + height) - height / 2});
    }
    return places;
}

// Ends the process when the bitmap does not load, so a returned picture always has its surface.
// The path is relative, so main must have entered the run directory first.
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
    // SDL gets the pixels as our display holds them, not the file, so both blitters work on the
    // same 16-bit values.
    copySurfacePixels(picture->ours, picture->pixels.data());
    picture->theirs.reset(SDL_CreateRGBSurfaceWithFormatFrom(picture->pixels.data(), w, h, 16,
                                                             w * 2, SDL_PIXELFORMAT_RGB565));
    SDL_SetSurfaceBlendMode(picture->theirs.get(), SDL_BLENDMODE_NONE);
    SDL_SetColorKey(picture->theirs.get(), SDL_TRUE, 0);
    // This only asks for RLE; SDL encodes the surface at its first blit. That blit happens in
    // sameResult, so the encoding stays out of the timings.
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
        // SDL writes the clipped rectangle back into its destination argument, so each place needs
        // a fresh one. The zero width and height are ignored on input.
        SDL_Rect to{p.x, p.y, 0, 0};
        SDL_BlitSurface(picture.theirs.get(), nullptr, sdlTarget, &to);
    }
}

// Both targets start from the same background, then draw the picture everywhere.
bool sameResult(const Picture& picture, Surface background, const std::vector<uint16_t>& back) {
    drawSprite(0, 0, background, false);
    // A single copy works because the rows are packed alike: 640 pixels of 2 bytes make a pitch of
    // 1280 with no padding.
    std::memcpy(sdlTarget->pixels, back.data(), back.size() * 2);
    drawOurs(picture);
    drawTheirs(picture);
    const PixelView view = backBufferView();
    // Rows are compared one by one because each buffer is stepped by its own pitch. SDL's is in
    // bytes, hence the halving for a 16-bit pointer. The first differing row ends the check.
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
        // Makes the compiler treat the written pixels as observed, so it cannot drop or postpone
        // the stores.
        benchmark::ClobberMemory();
    }
}

void sdlBench(benchmark::State& state, const Picture* picture) {
    for (auto _ : state) {
        drawTheirs(*picture);
        benchmark::ClobberMemory();
    }
}

void printPaired(int rounds, int batch) {
    const bench::StealMeter host({"cpu"});
    std::printf("ours against SDL's RLE blit, %d places each, %d rounds of %d draws of each in "
                "turns:\nmedians (ranges over the rounds); budget 1\n\n",
                Places, rounds, batch);
    std::printf("%-8s %22s %22s %18s\n", "picture", "ours us", "SDL us", "ours / SDL");
    for (const auto& p : pictures) {
        const bench::Paired paired = bench::measurePaired(
            rounds, batch,
            [&] {
                drawOurs(*p);
                benchmark::ClobberMemory();
            },
            [&] {
                drawTheirs(*p);
                benchmark::ClobberMemory();
            });
        // The last column is the median of the rounds' own ratios, so it need not equal the
        // quotient of the two medians beside it.
        std::printf("%-8s %22s %22s %18s\n", p->name.c_str(),
                    bench::shown(bench::spreadOf(paired.figure), 2).c_str(),
                    bench::shown(bench::spreadOf(paired.baseline), 2).c_str(),
                    bench::shown(bench::spreadOf(paired.ratio)).c_str());
    }
    std::printf("\n");
    bench::printSteal(host, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 31;
    int batch = 20;
    // With a --benchmark_* option parseRounds is skipped, since those arguments are left for
    // benchmark::Initialize.
    const bool harness = bench::asksForBenchmarks(argc, argv);
    if (!harness && !bench::parseRounds(argc, argv, rounds, batch)) {
        std::fprintf(stderr, "usage: keyed_blit_bench [--rounds N] [--batch N] "
                             "| [--benchmark_...]\n");
        return 2;
    }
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
    // Sized for exactly one screen, so back.bmp has to be 640 by 480.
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
        // sameResult stands before the && so that it runs even after an earlier mismatch, and
        // every differing picture is reported before the program gives up.
        same = sameResult(*p, background, back) && same;
        // The cases are registered in both modes but run only under the harness. They keep raw
        // pointers into pictures, which must therefore stay filled until the benchmarks have run.
        benchmark::RegisterBenchmark(("ours/" + p->name).c_str(), oursBench, p.get())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("sdl/" + p->name).c_str(), sdlBench, p.get())
            ->Unit(benchmark::kMicrosecond);
    }
    if (!same) {
        return 1;
    }

    if (harness) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } else {
        printPaired(rounds, batch);
    }

    // These globals would otherwise live until static destruction; emptying them here frees the
    // SDL surfaces before the display shuts down.
    pictures.clear();
    sdlTargetOwner.reset();
    shutdownDisplay();
    return 0;
}
