// Headless throughput of the whole game, in-process and on one core: for each of the 20 stages a
// script goes title -> grid -> the stage's cell -> Fire, then holds Fire and weaves up and down
// through the rings for 3000 frames of play. When the stage ends early (cleared, or the last ship
// lost) the script goes back into it from the result screen or the grid, so every stage gets its
// 3000 frames. The frames per second are counted from the first frame to the last, drawing
// included; the time of a frame is that of the median frame of play, each timed from the end of
// the one before, so that the frames the hypervisor took the processor from do not count.
//
// Side by side, in turns with every repeat of every stage:
// - traced: the same frames with --trace on, what a replay check pays per frame on top;
// - floor: frames that only copy the 640 x 480 background into the back buffer and flip (the
//   median of as many, each timed), the least any frame of this game does (every scene covers the
//   screen with its background). The "x floor" column says how many such copies one frame of play
//   costs, as the median and range of each repeat's own ratio; the highest is printed at the end
//   against its budget of 2;
// - glibc's memcpy of a 640 x 480 x 2 frame, the memory system's own limit, against the floor.
// The host's steal time over the run is printed last: it says how quiet the round was.
// Usage: throughput_timing [--repeat N] [--scripts DIR]  (DIR receives stage-NN.txt, playable
// with rings --headless --input). Exit code 1 when a stage runs below 5000 frames per second.
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_run.h"
#include "app/scene.h"
#include "app/script.h"
#include "app/shell.h"
#include "app/trace.h"
#include "game/game_scene.h"
#include "platform/core/display.h"
#include "platform/core/headless_backend.h"
#include "platform/core/input.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "side_by_side.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int PlayFrames = 3000;
constexpr int FloorFrames = 4000;
constexpr double TargetFps = 5000.0;
constexpr double FloorBudget = 2.0; // the slowest stage's frame against the floor's
constexpr uint8_t FireBit = 1u << Fire;
constexpr uint8_t UpFire = (1u << Up) | FireBit;
constexpr uint8_t DownFire = (1u << Down) | FireBit;

using Plan = std::vector<uint8_t>; // the buttons of each frame, in order

void add(Plan& plan, uint8_t buttons, int count) {
    plan.insert(plan.end(), count, buttons);
}

// Title, a fresh Fire into the grid, one press per cell to the stage, Fire.
Plan approach(int stage) {
    Plan plan;
    add(plan, 0, 2);
    add(plan, FireBit, 1);
    add(plan, 0, 3);
    for (int i = 0; i < stage % 5; ++i) {
        add(plan, 1u << Right, 1);
        add(plan, 0, 1);
    }
    for (int i = 0; i < stage / 5; ++i) {
        add(plan, 1u << Down, 1);
        add(plan, 0, 1);
    }
    add(plan, FireBit, 1);
    return plan;
}

// From the start position (y 240) up near the top, then full sweeps at 3 pixels a frame.
void weave(Plan& plan, int frames) {
    int left = frames;
    add(plan, UpFire, std::min(left, 70));
    left -= 70;
    for (bool down = true; left > 0; down = !down) {
        add(plan, down ? DownFire : UpFire, std::min(left, 140));
        left -= 140;
    }
}

// Fresh Fire presses: through the result's tally and on, then from the grid into the stage.
void goBackIn(Plan& plan) {
    for (int i = 0; i < 12; ++i) {
        add(plan, 0, 1);
        add(plan, FireBit, 1);
    }
}

std::string scriptText(const Plan& plan) {
    std::string text = "seed 0\n";
    for (size_t i = 0; i < plan.size();) {
        size_t run = 1;
        while (i + run < plan.size() && plan[i + run] == plan[i]) {
            ++run;
        }
        std::string word;
        for (int b = 0; b < ButtonCount; ++b) {
            if ((plan[i] & (1u << b)) != 0) {
                word += ButtonLetters[b];
            }
        }
        text += (word.empty() ? "-" : word) + " x" + std::to_string(run) + "\n";
        i += run;
    }
    return text;
}

enum class SceneKind : uint8_t { Title, Select, Game, Result };

class FrameLog final : public FrameObserver {
  public:
    explicit FrameLog(bool keepScenes) : keepScenes(keepScenes) {
        if (keepScenes) {
            scenes.reserve(16384);
        }
        playUs.reserve(PlayFrames + 16);
    }
    void frameRan(uint64_t frame, const Scene* scene) override {
        const Clock::time_point now = Clock::now();
        if (frame == 0) {
            first = now;
        } else if (scene == gameScene) {
            playUs.push_back(bench::microseconds(now - last));
        }
        last = now;
        frames = frame + 1;
        if (scene == gameScene && firstStage < 0) {
            firstStage = gameScene->stage;
        }
        if (keepScenes) {
            scenes.push_back(scene == gameScene     ? SceneKind::Game
                             : scene == resultScene ? SceneKind::Result
                             : scene == selectScene ? SceneKind::Select
                                                    : SceneKind::Title);
        }
    }
    bool keepScenes;
    std::vector<SceneKind> scenes;
    Clock::time_point first{}, last{};
    std::vector<double> playUs; // each frame of play, from the end of the frame before
    uint64_t frames = 0;
    int firstStage = -1;
};

// One whole headless run of the plan, as `rings --headless --input` would do it.
void run(const Plan& plan, FrameLog& log, bool traced) {
    InputScript script;
    std::string error;
    if (!parseScript(scriptText(plan), "plan", script, error)) {
        std::fprintf(stderr, "throughput_timing: %s\n", error.c_str());
        std::exit(2);
    }
    fs::remove("pref.dat"); // every run starts from no best scores, as the plan was made
    TraceWriter trace;
    RunRequest request;
    request.script = &script;
    request.observers.push_back(&log);
    if (traced) {
        if (!trace.open("trace.jsonl", error)) {
            std::fprintf(stderr, "throughput_timing: %s\n", error.c_str());
            std::exit(2);
        }
        request.trace = &trace;
    }
    if (runHeadlessGame(request) != 0) {
        std::fprintf(stderr, "throughput_timing: a run failed to start\n");
        std::exit(2);
    }
}

std::vector<SceneKind> scenesOf(const Plan& plan) {
    FrameLog log(true);
    run(plan, log, false);
    return log.scenes;
}

// Builds the stage's script by playing it: runs are deterministic, so wherever the stage ended
// the plan is cut there and continued with the way back in.
Plan planFor(int stage) {
    Plan plan = approach(stage);
    size_t playFrom = plan.size(); // the first frame of the stage
    weave(plan, PlayFrames + 200);
    int played = 0;
    for (int entry = 0; entry < 100; ++entry) {
        std::vector<SceneKind> scenes = scenesOf(plan);
        size_t i = playFrom;
        while (i < scenes.size() && scenes[i] == SceneKind::Game && played < PlayFrames) {
            ++i;
            ++played;
        }
        if (played == PlayFrames) {
            plan.resize(i);
            return plan;
        }
        if (i == playFrom || i >= scenes.size()) {
            break; // the stage did not start, or the plan ran out while playing
        }
        plan.resize(i); // the stage has ended: frame i is the first frame after it
        goBackIn(plan);
        weave(plan, PlayFrames - played + 200);
        scenes = scenesOf(plan);
        size_t back = i;
        while (back < scenes.size() && scenes[back] != SceneKind::Game) {
            ++back;
        }
        if (back >= scenes.size()) {
            break;
        }
        plan.resize(back);
        playFrom = back;
        weave(plan, PlayFrames - played + 200);
    }
    std::fprintf(stderr, "throughput_timing: no plan found for stage %d\n", stage);
    std::exit(2);
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct RunTime {
    double fps;          // frames from the first to the last, drawing included
    double medianPlayUs; // the middle frame of play: a frame that lost the processor is not it
};

RunTime timeOf(const Plan& plan, bool traced, int expectStage, uint64_t& frames) {
    FrameLog log(false);
    run(plan, log, traced);
    if (log.firstStage != expectStage) {
        std::fprintf(stderr, "throughput_timing: the script played stage %d, not %d\n",
                     log.firstStage, expectStage);
        std::exit(2);
    }
    frames = log.frames;
    return {static_cast<double>(log.frames - 1) / seconds(log.last - log.first),
            bench::spreadOf(log.playUs).median};
}

// The floor: background-only frames through the same display and headless backend.
double floorMicroseconds(int frames) {
    HeadlessBackend backend;
    if (!initDisplay(backend, 640, 480, 16)) {
        return 0;
    }
    Surface back = loadBitmap("bmp/back.bmp");
    const double us = bench::medianMicroseconds(frames, [&] {
        beginFrame();
        drawSprite(0, 0, back, false);
        flipFrame();
    });
    releaseSurface(back);
    shutdownDisplay();
    return us;
}

// glibc's memcpy of a whole 640 x 480 x 2 frame between page-aligned buffers.
double memcpyMicroseconds(int copies) {
    static bench::PageBuffer from(640 * 480 * 2);
    static bench::PageBuffer to(640 * 480 * 2);
    const bench::Clock::time_point start = bench::Clock::now();
    for (int i = 0; i < copies; ++i) {
        from.data[static_cast<size_t>(i) % from.bytes] = static_cast<uint8_t>(i); // any value
        bench::glibcCopy(to.data, from.data, 640 * 480 * 2);
        asm volatile("" : : "r"(to.data) : "memory"); // the copy must happen
    }
    return bench::microseconds(bench::Clock::now() - start) / copies;
}

struct Timing {
    std::vector<double> fps, us, tracedUs, floorUs, copyUs, ratio;
    uint64_t frames = 0;
};

// Plain and traced runs, the floor and the copy take turns, so a slow spell of the machine hits
// them alike; each repeat's stage / floor is one sample of the ratio.
Timing measure(const Plan& plan, int repeats, int expectStage) {
    Timing t;
    for (int r = 0; r < repeats; ++r) {
        t.floorUs.push_back(floorMicroseconds(FloorFrames));
        const RunTime plain = timeOf(plan, false, expectStage, t.frames);
        t.fps.push_back(plain.fps);
        t.us.push_back(plain.medianPlayUs);
        t.copyUs.push_back(memcpyMicroseconds(FloorFrames / 4));
        t.tracedUs.push_back(timeOf(plan, true, expectStage, t.frames).medianPlayUs);
        t.ratio.push_back(t.us.back() / t.floorUs.back());
    }
    return t;
}

int framesIn(const std::vector<SceneKind>& scenes, SceneKind kind) {
    return static_cast<int>(std::count(scenes.begin(), scenes.end(), kind));
}

// How often the stage was started: cleared or lost, it is entered again.
int entriesIn(const std::vector<SceneKind>& scenes) {
    int entries = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] == SceneKind::Game && (i == 0 || scenes[i - 1] != SceneKind::Game)) {
            ++entries;
        }
    }
    return entries;
}

void printStage(int stage, const std::vector<SceneKind>& scenes, const Timing& t) {
    const int game = framesIn(scenes, SceneKind::Game);
    const double us = bench::spreadOf(t.us).median;
    std::printf("%5d  %7d  %6llu  %4d  %5d  %5.0f  %8.1f  %8.1f  %20s  %18s\n", stage,
                entriesIn(scenes), static_cast<unsigned long long>(t.frames), game,
                static_cast<int>(t.frames) - game, bench::spreadOf(t.fps).median, us,
                bench::spreadOf(t.tracedUs).median - us,
                bench::shown(bench::spreadOf(t.floorUs), 1).c_str(),
                bench::shown(bench::spreadOf(t.ratio)).c_str());
    std::fflush(stdout);
}

// The slowest stage by throughput and the one furthest above its floor (usually the same).
struct Slowest {
    void take(int stage, const Timing& t) {
        const double stageFps = bench::spreadOf(t.fps).median;
        const bench::Spread stageRatio = bench::spreadOf(t.ratio);
        if (stageFps < fps) {
            fps = stageFps;
            fpsStage = stage;
        }
        if (stageRatio.median > ratio.median) {
            ratio = stageRatio;
            ratioStage = stage;
        }
        allFast = allFast && stageFps >= TargetFps;
    }
    double fps = 1e30;
    int fpsStage = 0;
    bench::Spread ratio;
    int ratioStage = 0;
    bool allFast = true;
};

} // namespace

int main(int argc, char** argv) {
    int repeats = 3;
    std::string scriptDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--scripts" && i + 1 < argc) {
            scriptDir = fs::absolute(argv[++i]).string();
        } else {
            std::fprintf(stderr, "usage: throughput_timing [--repeat N] [--scripts DIR]\n");
            return 2;
        }
    }

    // One core: the game is one thread, and a migration mid-run would only add noise.
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);

    // A scratch directory with the generated bitmaps, so no one's pref.dat is touched.
    std::string scratch = (fs::temp_directory_path() / "rings-throughput-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) {
        std::perror("throughput_timing: mkdtemp");
        return 2;
    }
    fs::create_directory_symlink(fs::path(RINGS_RUN_DIR) / "bmp", fs::path(scratch) / "bmp");
    fs::current_path(scratch);
    if (!scriptDir.empty()) {
        fs::create_directories(scriptDir);
    }

    const bench::StealMeter host({"cpu"});
    const bench::StealMeter core({"cpu" + std::to_string(cpu)});
    std::printf("Headless throughput, %d frames of play per stage, on CPU %d; each stage beside "
                "the floor\n(background copy + flip only, %d frames) in %d interleaved repeats: "
                "medians (ranges)\n\n",
                PlayFrames, cpu, FloorFrames, repeats);
    std::printf("stage  entries  frames  game  other    fps  us/frame  trace us  %20s  %18s\n",
                "floor us", "x floor");
    Slowest slowest;
    std::vector<double> floors, copies;
    for (int stage = 0; stage < StageCount; ++stage) {
        const Plan plan = planFor(stage);
        if (!scriptDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/stage-%02d.txt", stage);
            std::ofstream(scriptDir + name) << scriptText(plan);
        }
        const Timing timing = measure(plan, repeats, stage);
        printStage(stage, scenesOf(plan), timing);
        slowest.take(stage, timing);
        floors.insert(floors.end(), timing.floorUs.begin(), timing.floorUs.end());
        copies.insert(copies.end(), timing.copyUs.begin(), timing.copyUs.end());
    }
    std::printf("\nfloor against glibc memcpy of a whole frame (page-aligned buffers): %s us / "
                "%s us\n",
                bench::shown(bench::spreadOf(floors), 1).c_str(),
                bench::shown(bench::spreadOf(copies), 1).c_str());
    std::printf("slowest: stage %d at %.0f frames/s; target %.0f: %s\n", slowest.fpsStage,
                slowest.fps, TargetFps, slowest.allFast ? "met" : "MISSED");
    std::printf("highest stage / floor: stage %d, %s (budget %.1f)\n", slowest.ratioStage,
                bench::shown(slowest.ratio).c_str(), FloorBudget);
    // Ten minutes at 30 ms a frame, replayed at the slowest stage's rate.
    std::printf("a 10-minute session (20000 frames) replays in %.2f s at that rate\n",
                20000.0 / slowest.fps);
    bench::printSteal(host, &core);

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
    return slowest.allFast ? 0 : 1;
}
