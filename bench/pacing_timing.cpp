// The frame period of stage 19 in a real window, paced by waitFrame (sleep, then spin the last
// stretch) and, side by side, by an ideal sleeper: a loop with nothing to do that sleeps to 30 ms
// marks, under SCHED_FIFO where the system allows it, and by a pure busy-wait of the same loop at
// ordinary priority. The sleeper is the host's own floor: on a shared machine a hypervisor pause
// makes anyone late, so the figure is waitFrame's p99 against the sleeper's. Measured in long
// separate stretches, a pause lands in one and not the other and the ratio swings tenfold; so the
// two take turns in short blocks in the same window, each pair of blocks gives one ratio, and the
// figure is the median of those ratios (with their range), beside the p99s pooled over all
// blocks. A busy-wait block follows every fourth pair. x1 and x2 windows and full screen, each
// --frames frames of waitFrame and as many of the sleeper per run. With --load one busy
// competitor per measured core runs beside it, on the measured cores: those of --cores, else
// those taskset gave. The host's steal time over the run is printed. Run under a display with a
// window manager, e.g.
//   Xvfb :5 -screen 0 1920x1080x24 & openbox & DISPLAY=:5 taskset -c 3,4 ./pacing_timing [--load]
// Options: --frames N (260), --block N (20), --runs N (1), --cores LIST (e.g. 3,4).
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
#include "platform/core/backend.h"
#include "platform/core/display.h"
#include "platform/core/input.h"
#include "platform/core/monotonic_clock.h"
#include "platform/sdl/sdl_backend.h"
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
    explicit PacedClock(SystemClock& inner) : inner(inner) {}
    uint32_t milliseconds() override { return inner.milliseconds(); }
    void idleUntil(uint32_t deadline) override {
        if (!busyWait) {
            inner.idleUntil(deadline);
        }
    }

    bool busyWait = false;

  private:
    SystemClock& inner;
};

class NoButtons final : public InputSource {
  public:
    void sample(InputFrame& frame) override { frame = InputFrame{}; }
};

struct Mode {
    const char* name;
    SdlOptions sdl;
};

enum Pacing { Paced, BusyWait, Ideal, PacingCount };
const char* const pacingNames[PacingCount] = {"waitFrame", "busy-wait", "ideal"};

double percentile(std::vector<double> values, int percent) {
    std::sort(values.begin(), values.end());
    return values[(values.size() * static_cast<size_t>(percent)) / 100];
}

// Every block of one pacing in one mode, pooled.
struct Pooled {
    std::vector<double> periods;
    std::vector<double> deviations;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double margins = 0; // the learnt margin, summed over the frames
    int marginFrames = 0;
};

// Adds one block's periods, from the moments each ended, to the pool; returns the block's p99
// of |period - 30 ms| (over a block of a few tens of periods, its worst).
double addBlock(const std::vector<SteadyClock::time_point>& marks, Pooled& pool) {
    std::vector<double> deviations;
    for (size_t i = 1; i < marks.size(); ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(marks[i] - marks[i - 1]).count();
        pool.periods.push_back(ms);
        deviations.push_back(std::fabs(ms - 30.0));
    }
    pool.deviations.insert(pool.deviations.end(), deviations.begin(), deviations.end());
    return percentile(deviations, 99);
}

// Times a block's processor share into the pool.
template <typename Work> void timed(Pooled& pool, Work&& work) {
    const double cpu0 = processCpuSeconds();
    const auto wall0 = SteadyClock::now();
    work();
    pool.cpuSeconds += processCpuSeconds() - cpu0;
    pool.wallSeconds += std::chrono::duration<double>(SteadyClock::now() - wall0).count();
}

// The ideal sleeper's block: nothing to do, a sleep to each 30 ms mark from now, at real-time
// priority when the system grants it. Returns the block's p99; notes whether it ran under
// SCHED_FIFO.
double idealBlock(int frames, Pooled& pool, bool& realTime) {
    sched_param fifo{};
    fifo.sched_priority = 1;
    realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0 && realTime;
    std::vector<SteadyClock::time_point> wakes;
    wakes.reserve(static_cast<size_t>(frames) + 1);
    timed(pool, [&] {
        timespec mark{};
        clock_gettime(CLOCK_MONOTONIC, &mark);
        wakes.push_back(SteadyClock::now());
        for (int i = 0; i < frames; ++i) {
            mark.tv_nsec += 30 * 1000 * 1000;
            if (mark.tv_nsec >= 1000 * 1000 * 1000) {
                mark.tv_nsec -= 1000 * 1000 * 1000;
                ++mark.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &mark, nullptr) == EINTR) {
            }
            wakes.push_back(SteadyClock::now());
        }
    });
    sched_param ordinary{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
    return addBlock(wakes, pool);
}

// One mode's window and game, open for all of that mode's blocks.
class GameSession {
  public:
    explicit GameSession(const Mode& mode)
        : sdl(createSdlBackend(mode.sdl)), platform(sdl->services()),
          presenter(*platform.presenter), clock(*platform.clock) {}

    bool open() {
        std::string error;
        if (!platform.window->openWindow(error) ||
            !initDisplay(presenter, ScreenWidth, ScreenHeight, ScreenBitsPerPixel)) {
            std::fprintf(stderr, "pacing_timing: %s\n",
                         error.empty() ? "no display" : error.c_str());
            shutdownDisplay();
            return false;
        }
        opened = true;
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
        for (int i = 0; i < 30; ++i) {
            runFrame(); // the window settles, the margin is learnt
        }
        return true;
    }

    ~GameSession() {
        if (opened) {
            gameScene->leave();
            setInputSource(nullptr);
            setPacingClock(nullptr);
            shutdownDisplay();
        }
    }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // A block of frames, waitFrame's or the busy-wait's; returns the block's p99. The first
    // frame only finds the pace again after the sleeper's block and starts the count.
    double block(bool busyWait, int frames, Pooled& pool) {
        // The busy-wait build runs as an ordinary thread, as a game without the raise.
        if (busyWait) {
            restoreThreadPriority();
        } else {
            raiseThreadPriority();
        }
        clock.busyWait = busyWait;
        presenter.flips.clear();
        presenter.recording = true;
        timed(pool, [&] {
            runFrame();
            for (int i = 0; i < frames; ++i) {
                runFrame();
                if (!busyWait) {
                    pool.margins += static_cast<double>(wakeMarginNanos()) * 1e-6;
                    ++pool.marginFrames;
                }
            }
        });
        presenter.recording = false;
        return addBlock(presenter.flips, pool);
    }

  private:
    // As the main loop does: waiting events first, then a frame. The ship is kept out of
    // harm's way so that every frame is one of play.
    void runFrame() {
        SystemEvent event{};
        while (platform.events->nextEvent(event)) {
        }
        gameScene->invincibleTimer = 1000;
        gameScene->frame();
    }

    std::unique_ptr<Backend> sdl;
    Platform platform;
    TimedPresenter presenter;
    PacedClock clock;
    NoButtons buttons;
    bool opened = false;
};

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

struct Options {
    int frames = 260;
    int block = 20;
    int runs = 1;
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
        } else if (std::strcmp(argv[i], "--block") == 0 && hasValue) {
            options.block = std::max(10, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--runs") == 0 && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--cores") == 0 && hasValue &&
                   parseCores(argv[++i], options.cores)) {
        } else {
            std::fprintf(stderr, "usage: pacing_timing [--load] [--frames N] [--block N] "
                                 "[--runs N] [--cores LIST]\n");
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

// One mode's blocks: the pools of each pacing and waitFrame's p99 over the sleeper's per pair.
struct ModeFigures {
    Pooled pools[PacingCount];
    std::vector<double> pairRatios;
};

double pooledP99(const Pooled& pool) {
    return pool.deviations.empty() ? 0 : percentile(pool.deviations, 99);
}

void printPool(const char* mode, Pacing pacing, const Pooled& pool) {
    char margin[16] = "-";
    if (pool.marginFrames > 0) {
        std::snprintf(margin, sizeof margin, "%.2f", pool.margins / pool.marginFrames);
    }
    std::printf("%-12s %-10s %6zu %12.3f %10.3f %8.1f %10s\n", mode, pacingNames[pacing],
                pool.periods.size(), pooledP99(pool), percentile(pool.periods, 50),
                100.0 * pool.cpuSeconds / std::max(pool.wallSeconds, 1e-9), margin);
}

// A mode's blocks in turn, in one window: waitFrame, the sleeper, and after every fourth pair
// the busy-wait.
bool measureMode(const Mode& mode, const Options& options, ModeFigures& figures,
                 bool& idealRealTime) {
    GameSession session(mode);
    if (!session.open()) {
        return false;
    }
    const int pairs = std::max(1, options.frames / options.block);
    for (int pair = 0; pair < pairs; ++pair) {
        const double paced = session.block(false, options.block, figures.pools[Paced]);
        const double ideal = idealBlock(options.block, figures.pools[Ideal], idealRealTime);
        figures.pairRatios.push_back(paced / std::max(ideal, 1e-3));
        if (pair % 4 == 3) {
            session.block(true, options.block, figures.pools[BusyWait]);
        }
    }
    return true;
}

void printRatios(const char* what, const std::vector<double>& ratios) {
    std::printf("%-12s p99 waitFrame / ideal per pair: median %s over %zu pairs (budget 1.5)\n",
                what, bench::shown(bench::spreadOf(ratios)).c_str(), ratios.size());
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
    static ModeFigures figures[ModeCount];
    bool idealRealTime = true;
    const bench::StealMeter host({"cpu"});
    const bench::StealMeter measured(bench::cpuLines(cores));
    const std::vector<pid_t> competitors =
        options.load ? startCompetitors(cores.size()) : std::vector<pid_t>{};
    for (int run = 0; run < options.runs; ++run) {
        for (int m = 0; m < ModeCount; ++m) {
            if (!measureMode(modes[m], options, figures[m], idealRealTime)) {
                stopCompetitors(competitors);
                return 1;
            }
        }
    }
    stopCompetitors(competitors);

    std::printf("stage 19, %d run(s) of %d frames per mode, waitFrame and the ideal sleeper in "
                "turns in blocks of %d, on cores %s%s\n",
                options.runs, options.frames, options.block, coreList(cores).c_str(),
                options.load ? " with one busy competitor on each" : ", at rest");
    std::printf("the ideal sleeper ran %s\n",
                idealRealTime ? "under SCHED_FIFO"
                              : "at ordinary priority: SCHED_FIFO was not permitted");
    std::printf("%-12s %-10s %6s %12s %10s %8s %10s\n", "mode", "pacing", "frames", "p99 |p-30| ms",
                "median ms", "cpu %", "margin ms");
    std::vector<double> allRatios;
    for (int m = 0; m < ModeCount; ++m) {
        for (int pacing = 0; pacing < PacingCount; ++pacing) {
            printPool(modes[m].name, static_cast<Pacing>(pacing), figures[m].pools[pacing]);
        }
        const Pooled* pools = figures[m].pools;
        printRatios(modes[m].name, figures[m].pairRatios);
        std::printf("%-12s pooled p99 waitFrame / ideal: %.2f; / busy-wait: %.2f\n", modes[m].name,
                    pooledP99(pools[Paced]) / std::max(pooledP99(pools[Ideal]), 1e-3),
                    pooledP99(pools[Paced]) / std::max(pooledP99(pools[BusyWait]), 1e-3));
        allRatios.insert(allRatios.end(), figures[m].pairRatios.begin(),
                         figures[m].pairRatios.end());
    }
    printRatios("every mode", allRatios);
    bench::printSteal(host, &measured);
    return 0;
}
