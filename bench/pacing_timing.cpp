// The frame period of stage 19 in a real window, paced by waitFrame (sleep, then spin the last
// stretch) and, side by side, by a pure busy-wait of the same loop at ordinary priority and by
// an ideal sleeper: a loop with nothing to do that sleeps to 30 ms marks, under SCHED_FIFO where
// the system allows it. The sleeper is the host's own floor: on a shared machine the game's
// lateness follows it, so the figure is waitFrame's p99 against the sleeper's from the same
// round. x1 and x2 windows and full screen, interleaved, each run 1000 frames. With --load one
// busy competitor per measured core runs beside it, on the measured cores: those of --cores, else
// those taskset gave. The host's steal time over the run is printed. Run under a display with a
// window manager, e.g.
//   Xvfb :5 -screen 0 1920x1080x24 & openbox & DISPLAY=:5 taskset -c 3,4 ./pacing_timing [--load]
// Options: --frames N (1000), --runs N (3), --cores LIST (e.g. 3,4).
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/pacing.h"
#include "app/random.h"
#include "game/game_scene.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/monotonic_clock.h"
#include "platform/sdl_backend.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "side_by_side.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The real backend with three services replaced: the moment of each flip is noted (it follows
// the end of waitFrame directly), in the busy-wait build idling returns at once, so waitFrame
// spins, and no button is ever held.
class TimedPresenter final : public Presenter {
  public:
    explicit TimedPresenter(Presenter& inner) : inner(inner) {}
    bool openDisplay(int w, int h, std::string& error) override {
        return inner.openDisplay(w, h, error);
    }
    void closeDisplay() override { inner.closeDisplay(); }
    void restoreDisplay() override { inner.restoreDisplay(); }
    void present(const uint16_t* pixels, int pitch) override {
        if (recording) {
            flips.push_back(SteadyClock::now());
        }
        inner.present(pixels, pitch);
    }

    bool recording = false;
    std::vector<SteadyClock::time_point> flips;

  private:
    Presenter& inner;
};

class PacedClock final : public SystemClock {
  public:
    PacedClock(SystemClock& inner, bool busyWait) : inner(inner), busyWait(busyWait) {}
    uint32_t milliseconds() override { return inner.milliseconds(); }
    void idleUntil(uint32_t deadline) override {
        if (!busyWait) {
            inner.idleUntil(deadline);
        }
    }

  private:
    SystemClock& inner;
    bool busyWait;
};

class NoButtons final : public InputSource {
  public:
    void sample(InputFrame& frame) override { frame = InputFrame{}; }
};

struct Mode {
    const char* name;
    SdlOptions sdl;
};

struct Result {
    double medianMs;
    double p99DeviationMs;
    double cpuPercent;
    double marginMs; // the learnt margin, averaged over the frames
};

double percentile(std::vector<double> values, int percent) {
    std::sort(values.begin(), values.end());
    return values[(values.size() * static_cast<size_t>(percent)) / 100];
}

// The median period and the 99th percentile of its distance from 30 ms, from the moments each
// period ended.
void summarise(const std::vector<SteadyClock::time_point>& marks, Result& result) {
    std::vector<double> periods;
    std::vector<double> deviations;
    for (size_t i = 1; i < marks.size(); ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(marks[i] - marks[i - 1]).count();
        periods.push_back(ms);
        deviations.push_back(std::fabs(ms - 30.0));
    }
    result.medianMs = percentile(periods, 50);
    result.p99DeviationMs = percentile(deviations, 99);
}

bool measure(const Mode& mode, bool busyWait, int frames, Result& result) {
    std::unique_ptr<Backend> sdl = createSdlBackend(mode.sdl);
    const Platform platform = sdl->services();
    TimedPresenter presenter(*platform.presenter);
    PacedClock clock(*platform.clock, busyWait);
    NoButtons buttons;
    presenter.flips.reserve(static_cast<size_t>(frames) + 1);
    std::string error;
    if (!platform.window->openWindow(error) ||
        !initDisplay(presenter, ScreenWidth, ScreenHeight, ScreenBitsPerPixel)) {
        std::fprintf(stderr, "pacing_timing: %s\n", error.empty() ? "no display" : error.c_str());
        shutdownDisplay();
        return false;
    }
    setPacingClock(&clock);
    setInputSource(&buttons);
    clearInput();
    lastFrameTime = 0;
    seedRandom(1);
    static GameScene game{};
    game = GameScene{};
    gameScene = &game;
    game.startStage(19);
    game.enter();

    // As the main loop does: waiting events first, then a frame. The ship is kept out of harm's
    // way so that every frame is one of play.
    SystemEvent event{};
    auto runFrame = [&] {
        while (platform.events->nextEvent(event)) {
        }
        game.invincibleTimer = 1000;
        game.frame();
    };
    for (int i = 0; i < 60; ++i) {
        runFrame(); // the window settles, the margin is learnt
    }
    presenter.recording = true;
    const double cpu0 = processCpuSeconds();
    const auto wall0 = SteadyClock::now();
    double margins = 0;
    for (int i = 0; i <= frames; ++i) {
        runFrame();
        margins += static_cast<double>(wakeMarginNanos()) * 1e-6;
    }
    result.marginMs = margins / (frames + 1);
    const double cpu = processCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(SteadyClock::now() - wall0).count();
    game.leave();
    setInputSource(nullptr);
    setPacingClock(nullptr);
    shutdownDisplay();
    summarise(presenter.flips, result);
    result.cpuPercent = 100.0 * cpu / wall;
    return true;
}

// The ideal sleeper: nothing to do, a sleep to each 30 ms mark, at real-time priority when the
// system grants it. Returns whether it ran under SCHED_FIFO.
bool measureIdeal(int frames, Result& result) {
    sched_param fifo{};
    fifo.sched_priority = 1;
    const bool realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0;
    std::vector<SteadyClock::time_point> wakes;
    wakes.reserve(static_cast<size_t>(frames) + 1);
    const double cpu0 = processCpuSeconds();
    timespec mark{};
    clock_gettime(CLOCK_MONOTONIC, &mark);
    const auto wall0 = SteadyClock::now();
    for (int i = 0; i <= frames; ++i) {
        mark.tv_nsec += 30 * 1000 * 1000;
        if (mark.tv_nsec >= 1000 * 1000 * 1000) {
            mark.tv_nsec -= 1000 * 1000 * 1000;
            ++mark.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &mark, nullptr) == EINTR) {
        }
        wakes.push_back(SteadyClock::now());
    }
    const double cpu = processCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(SteadyClock::now() - wall0).count();
    sched_param ordinary{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
    summarise(wakes, result);
    result.cpuPercent = 100.0 * cpu / wall;
    result.marginMs = 0;
    return realTime;
}

bool pinTo(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core : cores) {
        CPU_SET(core, &set);
    }
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// One process that never sleeps per measured core, on those cores (they inherit this process's
// affinity).
std::vector<pid_t> startCompetitors(size_t count) {
    std::vector<pid_t> pids;
    for (size_t i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            volatile uint64_t n = 0;
            for (;;) {
                n = n + 1;
            }
        }
        pids.push_back(pid);
    }
    return pids;
}

void stopCompetitors(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

struct Series {
    std::vector<double> p99;
    std::vector<double> median;
    std::vector<double> cpu;
    std::vector<double> margin;
    void add(const Result& r) {
        p99.push_back(r.p99DeviationMs);
        median.push_back(r.medianMs);
        cpu.push_back(r.cpuPercent);
        margin.push_back(r.marginMs);
    }
};

enum Pacing { Paced, BusyWait, Ideal, PacingCount };
const char* const pacingNames[PacingCount] = {"waitFrame", "busy-wait", "ideal"};

struct Options {
    int frames = 1000;
    int runs = 3;
    bool load = false;
    std::vector<int> cores; // empty: the affinity the process was started with
};

bool parseCores(const std::string& list, std::vector<int>& cores) {
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const long core = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || core < 0 || core >= CPU_SETSIZE) {
            return false;
        }
        cores.push_back(static_cast<int>(core));
    }
    return !cores.empty();
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--load") == 0) {
            options.load = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            options.frames = std::max(100, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--runs") == 0 && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--cores") == 0 && hasValue &&
                   parseCores(argv[++i], options.cores)) {
        } else {
            std::fprintf(stderr, "usage: pacing_timing [--load] [--frames N] [--runs N] "
                                 "[--cores LIST]\n");
            return false;
        }
    }
    return true;
}

std::string coreList(const std::vector<int>& cores) {
    std::string text;
    for (int core : cores) {
        text += (text.empty() ? "" : ",") + std::to_string(core);
    }
    return text;
}

void printSeries(const char* mode, Pacing pacing, const Series& s) {
    std::printf("%-12s %-10s %26s %10.3f %18s %10s\n", mode, pacingNames[pacing],
                bench::shown(bench::spreadOf(s.p99), 3).c_str(), bench::spreadOf(s.median).median,
                bench::shown(bench::spreadOf(s.cpu), 1).c_str(),
                pacing == Paced
                    ? std::to_string(bench::spreadOf(s.margin).median).substr(0, 5).c_str()
                    : "-");
}

// Each run's waitFrame p99 against the ideal sleeper's of the same run.
bench::Spread ratioToIdeal(const Series& paced, const Series& ideal) {
    std::vector<double> ratios;
    for (size_t i = 0; i < paced.p99.size() && i < ideal.p99.size(); ++i) {
        ratios.push_back(paced.p99[i] / std::max(ideal.p99[i], 1e-3));
    }
    return bench::spreadOf(ratios);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        return 2;
    }
    if (!options.cores.empty() && !pinTo(options.cores)) {
        std::perror("pacing_timing: sched_setaffinity");
        return 2;
    }
    const std::vector<int> cores = bench::allowedCores();
    if (options.load && cores.size() >= static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN))) {
        std::fprintf(stderr, "pacing_timing: --load needs --cores or taskset: it would load "
                             "every core of the machine\n");
        return 2;
    }
    // The stage loads its bitmaps from bmp/ under the working directory.
    if (chdir(RINGS_RUN_DIR) != 0) {
        std::perror("pacing_timing: " RINGS_RUN_DIR);
        return 1;
    }
    static SelectScene select;
    static ResultScene resultScreen{};
    selectScene = &select;
    resultScene = &resultScreen;

    const Mode modes[] = {
        {"x1", SdlOptions{true, 1, Scaling::Auto}},
        {"x2", SdlOptions{true, 2, Scaling::Auto}},
        {"full screen", SdlOptions{false, 0, Scaling::Auto}},
    };
    constexpr int ModeCount = 3;
    Series series[ModeCount][PacingCount];
    bool idealRealTime = true;
    const bench::StealMeter host({"cpu"});
    const bench::StealMeter measured(bench::cpuLines(cores));
    const std::vector<pid_t> competitors =
        options.load ? startCompetitors(cores.size()) : std::vector<pid_t>{};
    for (int run = 0; run < options.runs; ++run) {
        for (int m = 0; m < ModeCount; ++m) {
            for (int pacing = 0; pacing < PacingCount; ++pacing) {
                Result r{};
                if (pacing == Ideal) {
                    idealRealTime = measureIdeal(options.frames, r) && idealRealTime;
                    series[m][pacing].add(r);
                    continue;
                }
                // The busy-wait build runs as an ordinary thread, as a game without the raise.
                if (pacing == BusyWait) {
                    restoreThreadPriority();
                } else {
                    raiseThreadPriority();
                }
                if (!measure(modes[m], pacing == BusyWait, options.frames, r)) {
                    stopCompetitors(competitors);
                    return 1;
                }
                series[m][pacing].add(r);
            }
        }
    }
    stopCompetitors(competitors);

    std::printf("stage 19, %d runs of %d frames each, interleaved, on cores %s%s\n", options.runs,
                options.frames, coreList(cores).c_str(),
                options.load ? " with one busy competitor on each" : ", at rest");
    std::printf("the ideal sleeper ran %s\n",
                idealRealTime ? "under SCHED_FIFO"
                              : "at ordinary priority: SCHED_FIFO was not permitted");
    std::printf("%-12s %-10s %26s %10s %18s %10s\n", "mode", "pacing", "p99 |p-30| ms (range)",
                "median ms", "cpu % (range)", "margin ms");
    for (int m = 0; m < ModeCount; ++m) {
        for (int pacing = 0; pacing < PacingCount; ++pacing) {
            printSeries(modes[m].name, static_cast<Pacing>(pacing), series[m][pacing]);
        }
        std::printf("%-12s p99 waitFrame / ideal: %s (budget 1.5); / busy-wait: %.2f\n",
                    modes[m].name,
                    bench::shown(ratioToIdeal(series[m][Paced], series[m][Ideal])).c_str(),
                    bench::spreadOf(series[m][Paced].p99).median /
                        std::max(bench::spreadOf(series[m][BusyWait].p99).median, 1e-3));
    }
    bench::printSteal(host, &measured);
    return 0;
}
