// The cost of one game frame (update and drawing into the back buffer) at the heaviest moments
// of the game, each next to a memcpy of as many bytes as that frame writes: the background plus
// two bytes for every pixel of every clipped sprite and cell. The ratio of the two is printed
// at the end; the budget is 2.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/random.h"
#include "game/game_scene.h"
#include "platform/display.h"
#include "platform/headless_backend.h"
#include "platform/input.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"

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

void frameBench(benchmark::State& state, const Moment* moment, GameScene* game) {
    for (auto _ : state) {
        restore(*game, *moment);
        runFrame(*game);
        benchmark::ClobberMemory();
    }
    state.counters["rings"] = moment->scene.ringCount;
    state.counters["bytes"] = static_cast<double>(moment->bytesWritten);
}

// Copies into a back-buffer-sized target row by row, as the frame copies its background, until
// as many bytes are written. One memcpy of the whole buffer is no fair mark: glibc hands copies
// that large to the string-move instruction, which took twice as long as rows of the same bytes
// on this kind of machine (AMD EPYC under a hypervisor).
void memcpyBench(benchmark::State& state, const Moment* moment) {
    constexpr size_t RowBytes = 640 * 2;
    static std::vector<uint8_t> source(BackBufferBytes, 0x5A);
    static std::vector<uint8_t> target(BackBufferBytes);
    for (auto _ : state) {
        uint64_t left = moment->bytesWritten;
        size_t at = 0;
        while (left > 0) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, RowBytes));
            std::memcpy(target.data() + at, source.data() + at, chunk);
            left -= chunk;
            at = at + RowBytes < BackBufferBytes ? at + RowBytes : 0;
        }
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(moment->bytesWritten);
}

// Keeps the fastest time of each benchmark and prints frame / memcpy per moment.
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
        std::printf("\nframe / memcpy of the bytes the frame writes (budget 2):\n");
        for (const Moment* m : moments) {
            const auto frame = fastest.find("frame/" + m->name);
            const auto copy = fastest.find("memcpy/" + m->name);
            if (frame == fastest.end() || copy == fastest.end() || copy->second <= 0) {
                continue;
            }
            std::printf("  %-18s %7.1f us / %7.1f us = %5.2f  (%llu bytes, %d rings)\n",
                        m->name.c_str(), frame->second, copy->second, frame->second / copy->second,
                        static_cast<unsigned long long>(m->bytesWritten), m->scene.ringCount);
        }
    }

  private:
    std::map<std::string, double> fastest;
};

} // namespace

int main(int argc, char** argv) {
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

    moments = {stage16Stream(game), stage19Words(game), stage5Pieces(game), stress200(game)};
    setHeld(false);
    for (const Moment* m : moments) {
        benchmark::RegisterBenchmark(("frame/" + m->name).c_str(), frameBench, m, &game)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("memcpy/" + m->name).c_str(), memcpyBench, m)
            ->Unit(benchmark::kMicrosecond);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Every moment keeps the surfaces of its own enter; the display releases them all.
    for (Moment* m : moments) {
        delete m;
    }
    shutdownDisplay();
    return 0;
}
