// The cost of one game frame (update and drawing into the back buffer) at the heaviest moments
// of the game, each next to glibc's memcpy of as many bytes as that frame writes: the background
// plus two bytes for every pixel of every clipped sprite and cell. Frames and copies take turns
// in rounds, and each round's ratio counts; the budget is 2.
//
// Usage: game_frame_bench [--rounds N] [--batch N]; any --benchmark_* option runs the frames and
// the copies as Google Benchmark cases instead (e.g. --benchmark_filter=frame/stage12 under perf).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/random.h"
#include "game/game_scene.h"
#include "platform/core/display.h"
#include "platform/core/headless_backend.h"
#include "platform/core/input.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "side_by_side.h"

namespace {

constexpr size_t BackBufferBytes = 640 * 480 * 2;

class Buttons final : public InputSource {
  public:
    void sample(InputFrame& frame) override { frame = held; }
    InputFrame held{};
};

Buttons buttons;

// One frozen moment: the scene and the generator just before the frame that is measured.
struct Moment {
    std::string name;
    GameScene scene{};
    uint32_t random = 0;
    bool fire = false; // held in the measured frame as on the way there
    uint64_t bytesWritten = 0;
};

std::vector<Moment*> moments;

void setHeld(bool fire) {
    buttons.held = InputFrame{};
    buttons.held.down[Fire] = fire ? 1 : 0;
}

// Plays on with the ship kept out of harm's way, so the moment is reached whatever it meets.
void playOn(GameScene& game, int updates) {
    for (int i = 0; i < updates; ++i) {
        game.invincibleTimer = 1000;
        pollInput();
        game.update();
    }
}

void startPlaying(GameScene& game, int16_t stage) {
    seedRandom(1);
    game.startStage(stage);
    game.enter();
    playOn(game, StateFrames);
}

// Restores the moment: the copy of a few kilobytes is part of what is timed, and negligible.
void restore(GameScene& game, const Moment& moment) {
    game = moment.scene;
    randomState = moment.random;
    setHeld(moment.fire);
}

void runFrame(GameScene& game) {
    pollInput();
    game.update();
    game.draw();
}

void freeze(Moment& moment, GameScene& game) {
    // Vulnerable again, so the frame runs the ship test like any Play frame.
    game.invincibleTimer = 0;
    moment.scene = game;
    moment.random = randomState;
    moment.fire = buttons.held.down[Fire] != 0;
    // One frame from the moment tells how many pixels it draws.
    GameScene probe{};
    restore(probe, moment);
    const uint64_t before = drawnPixelCount;
    runFrame(probe);
    moment.bytesWritten = 2 * (drawnPixelCount - before);
}

Moment* stage16Stream(GameScene& game) {
    auto* m = new Moment{"stage16_stream"};
    setHeld(false);
    startPlaying(game, 16);
    playOn(game, 199); // every ring of the stream has come in
    freeze(*m, game);
    return m;
}

Moment* stage19Words(GameScene& game) {
    auto* m = new Moment{"stage19_words"};
    setHeld(false);
    startPlaying(game, 19);
    playOn(game, 450); // both words on screen
    freeze(*m, game);
    return m;
}

// Shoots the two big rings to pieces and takes the frame with the most rings.
Moment* stage5Pieces(GameScene& game) {
    auto* m = new Moment{"stage5_pieces"};
    setHeld(true);
    startPlaying(game, 5);
    GameScene best{};
    uint32_t bestRandom = 0;
    int16_t most = -1;
    for (int i = 0; i < 600; ++i) {
        playOn(game, 1);
        if (game.ringCount > most) {
            most = game.ringCount;
            best = game;
            bestRandom = randomState;
        }
    }
    game = best;
    randomState = bestRandom;
    freeze(*m, game);
    return m;
}

Moment* stress200(GameScene& game) {
    auto* m = new Moment{"stress_200_size4"};
    setHeld(false);         // a shot would split a ring in the full table and leave 199
    startPlaying(game, 20); // a stage with no script: the rings are ours
    for (int i = 0; i < RingSlots; ++i) {
        const auto x = static_cast<int16_t>(nextRandom() % 640);
        const auto y = static_cast<int16_t>(nextRandom() % 480);
        const auto vx = static_cast<int16_t>(nextRandom() % 7 - 3);
        const auto vy = static_cast<int16_t>(nextRandom() % 7 - 3);
        game.spawnRing(x, y, vx, vy, 4, 0);
    }
    playOn(game, 10);
    freeze(*m, game);
    return m;
}

// Finds the frame of stage 12 that draws the most pixels, Fire held as a player would.
Moment* stage12Heaviest(GameScene& game) {
    auto* m = new Moment{"stage12_heaviest"};
    setHeld(true);
    startPlaying(game, 12);
    GameScene best{};
    uint32_t bestRandom = 0;
    uint64_t most = 0;
    for (int i = 0; i < 900; ++i) {
        const GameScene before = game;
        const uint32_t randomBefore = randomState;
        const uint64_t drawn = drawnPixelCount;
        game.invincibleTimer = 1000;
        runFrame(game);
        if (drawnPixelCount - drawn > most) {
            most = drawnPixelCount - drawn;
            best = before;
            bestRandom = randomBefore;
        }
    }
    game = best;
    randomState = bestRandom;
    freeze(*m, game);
    return m;
}

// The baseline: glibc's memcpy of as many bytes as the frame writes, in rows of the back
// buffer's width as the frame copies its background, between two page-aligned buffers.
class RowCopy {
  public:
    void copy(uint64_t bytes) {
        constexpr size_t RowBytes = 640 * 2;
        uint64_t left = bytes;
        size_t at = 0;
        while (left > 0) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, RowBytes));
            bench::glibcCopy(target.data + at, source.data + at, chunk);
            left -= chunk;
            at = at + RowBytes < BackBufferBytes ? at + RowBytes : 0;
        }
        benchmark::ClobberMemory();
    }
    bench::PageBuffer source{BackBufferBytes};
    bench::PageBuffer target{BackBufferBytes};
};

RowCopy rowCopy;

void frameBench(benchmark::State& state, const Moment* moment, GameScene* game) {
    for (auto _ : state) {
        restore(*game, *moment);
        runFrame(*game);
        benchmark::ClobberMemory();
    }
    state.counters["rings"] = moment->scene.ringCount;
    state.counters["bytes"] = static_cast<double>(moment->bytesWritten);
}

void memcpyBench(benchmark::State& state, const Moment* moment) {
    for (auto _ : state) {
        rowCopy.copy(moment->bytesWritten);
    }
    state.counters["bytes"] = static_cast<double>(moment->bytesWritten);
}

void printPaired(GameScene& game, int rounds, int batch) {
    const bench::StealMeter host({"cpu"});
    std::printf("A frame of each moment against glibc memcpy of the bytes it writes, in rows of "
                "1280 bytes\nbetween page-aligned buffers (offsets in the page: source %zu, "
                "target %zu);\n%d rounds of %d frames then %d copies, medians (ranges over the "
                "rounds); budget 2\n\n",
                rowCopy.source.offset(), rowCopy.target.offset(), rounds, batch, batch);
    std::printf("%-18s %6s %9s %22s %22s %20s\n", "moment", "rings", "bytes", "frame us",
                "memcpy us", "frame / memcpy");
    for (const Moment* m : moments) {
        const bench::Paired p = bench::measurePaired(
            rounds, batch,
            [&] {
                restore(game, *m);
                runFrame(game);
                benchmark::ClobberMemory();
            },
            [&] { rowCopy.copy(m->bytesWritten); });
        std::printf("%-18s %6d %9llu %22s %22s %20s\n", m->name.c_str(), m->scene.ringCount,
                    static_cast<unsigned long long>(m->bytesWritten),
                    bench::shown(bench::spreadOf(p.figure), 1).c_str(),
                    bench::shown(bench::spreadOf(p.baseline), 1).c_str(),
                    bench::shown(bench::spreadOf(p.ratio)).c_str());
        std::fflush(stdout);
    }
    std::printf("\n");
    bench::printSteal(host, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 31;
    int batch = 60;
    const bool harness = bench::asksForBenchmarks(argc, argv);
    if (!harness && !bench::parseRounds(argc, argv, rounds, batch)) {
        std::fprintf(stderr, "usage: game_frame_bench [--rounds N] [--batch N] "
                             "| [--benchmark_...]\n");
        return 2;
    }
    if (chdir(RINGS_RUN_DIR) != 0) {
        std::fprintf(stderr, "game_frame_bench: cannot enter %s\n", RINGS_RUN_DIR);
        return 1;
    }
    HeadlessBackend backend;
    if (!initDisplay(backend, 640, 480, 16)) {
        std::fprintf(stderr, "game_frame_bench: no display\n");
        return 1;
    }
    SelectScene select;
    ResultScene result{};
    selectScene = &select;
    resultScene = &result;
    setInputSource(&buttons);
    static GameScene game{};
    gameScene = &game;

    moments = {stage12Heaviest(game), stage16Stream(game), stage19Words(game), stage5Pieces(game),
               stress200(game)};
    setHeld(false);
    if (harness) {
        for (const Moment* m : moments) {
            benchmark::RegisterBenchmark(("frame/" + m->name).c_str(), frameBench, m, &game)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("memcpy/" + m->name).c_str(), memcpyBench, m)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } else {
        printPaired(game, rounds, batch);
    }

    // Every moment keeps the surfaces of its own enter; the display releases them all.
    for (Moment* m : moments) {
        delete m;
    }
    shutdownDisplay();
    return 0;
}
