// The frame period of stage 19 in a real window, paced by waitFrame (sleep, then spin the last
// stretch), against an ideal sleeper on a thread of its own beside it: a loop with nothing to do
// that wakes at the same 30 ms marks under SCHED_FIFO where the system allows it. The sleeper is
// the host's own floor: on a shared machine a hypervisor pause makes anyone late, so the figure is
// waitFrame's p99 |period - 30 ms| over the sleeper's, both measured over the same long stretches
// (measured apart, or in short blocks whose p99 is one wake, a pause lands in one and not the
// other and the ratio swings tenfold). x1 and x2 windows and full screen in turn, --runs times,
// each --frames frames of waitFrame, then an eighth as many of a pure busy-wait at ordinary
// priority, the sleeper beside that too; the figure is pooled over the runs. With --load one busy
// competitor per measured core runs beside it, on the measured cores: those of --cores, else those
// taskset gave. The host's steal time over the run is printed. Run under a display with a window
// manager, e.g.
//   Xvfb :5 -screen 0 1920x1080x24 & openbox & DISPLAY=:5 taskset -c 3,4 ./pacing_timing [--load]
// Options: --frames N (1000), --runs N (3), --cores LIST (e.g. 3,4).
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include <thread>
#include <vector>

#include "app/constants.h"
#include "app/pacing.h"
#include "app/random.h"
#include "game/game_scene.h"
#include "platform/core/backend.h"
#include "platform/core/display.h"
#include "platform/core/input.h"
#include "platform/core/monotonic_clock.h"
#include "platform/core/system_timer.h"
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

enum Pacing { Paced, Ideal, BusyWait, IdealBesideBusy, PacingCount };
const char* const pacingNames[PacingCount] = {"waitFrame", "ideal", "busy-wait",
                                              "ideal (busy-wait)"};

double percentile(std::vector<double> values, int percent) {
    std::sort(values.begin(), values.end());
    return values[(values.size() * static_cast<size_t>(percent)) / 100];
}

// The periods of one pacing in one mode, pooled.
struct Pooled {
    std::vector<double> periods;
    std::vector<double> deviations;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double margins = 0; // the learnt margin, summed over the frames
    int marginFrames = 0;
};

// Adds a stretch's periods, from the moments each ended, to the pool.
void addPeriods(const std::vector<SteadyClock::time_point>& marks, Pooled& pool) {
    for (size_t i = 1; i < marks.size(); ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(marks[i] - marks[i - 1]).count();
        pool.periods.push_back(ms);
        pool.deviations.push_back(std::fabs(ms - 30.0));
    }
}

void append(Pooled& pool, const Pooled& more) {
    pool.periods.insert(pool.periods.end(), more.periods.begin(), more.periods.end());
    pool.deviations.insert(pool.deviations.end(), more.deviations.begin(), more.deviations.end());
    pool.cpuSeconds += more.cpuSeconds;
    pool.wallSeconds += more.wallSeconds;
    pool.margins += more.margins;
    pool.marginFrames += more.marginFrames;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int64_t NanosPerMs = 1000000;
constexpr int64_t PeriodNanos = 30 * NanosPerMs;

// The ideal sleeper: a thread beside the game with nothing to do, paced by waitFrame's own rule
// (the next wake is at the start of the millisecond 30 ms after the one the last wake ended in)
// from the game's next deadline on, at real-time priority where the system allows it. The two
// wake at the same moments, so both see the host over the same stretch of time; halfway through
// each period the sleeper takes the game's latest mark again, so a late wake of one alone does
// not part them for good. A virtual machine's cores are paused apart, so a late wake of one is
// seldom a late wake of the other: the p99s are only worth their ratio over many frames.
class Sleeper {
  public:
    Sleeper(const std::atomic<uint32_t>& gameMark, int marks) : gameMark(gameMark), marks(marks) {
        lateness.reserve(static_cast<size_t>(marks));
        thread = std::thread([this] { run(); });
    }
    ~Sleeper() {
        if (thread.joinable()) {
            thread.join();
        }
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    // Waits for its last mark, then pools its periods; true if it ran under SCHED_FIFO. Each
    // period counts as 30 ms plus the wake's lateness past its mark, as waitFrame's would be
    // after a wait that ended that late; taking the game's mark again moves the next mark, and
    // must not count as the sleeper's lateness.
    bool finish(Pooled& pool) {
        thread.join();
        for (double late : lateness) {
            pool.periods.push_back(30.0 + late);
            pool.deviations.push_back(late);
        }
        pool.cpuSeconds += cpuSeconds;
        pool.wallSeconds += wallSeconds;
        return realTime;
    }
    double threadCpu() const { return cpuSeconds; }

  private:
    void run() {
        sched_param fifo{};
        fifo.sched_priority = 1;
        realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0;
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); // as the game's raised thread has
        const double cpu0 = threadCpuSeconds();
        const auto wall0 = SteadyClock::now();
        int64_t mark = gameDeadline(monotonicNanos());
        for (int i = 0; i < marks; ++i) {
            sleepUntilNanos(mark);
            const int64_t woke = monotonicNanos();
            lateness.push_back(static_cast<double>(woke - mark) * 1e-6);
            sleepUntilNanos(woke + PeriodNanos / 2);
            const int64_t now = monotonicNanos();
            const int64_t game = gameDeadline(now);
            const int64_t own = woke - woke % NanosPerMs + PeriodNanos;
            mark = game > now && game <= now + PeriodNanos ? game : own;
        }
        cpuSeconds = threadCpuSeconds() - cpu0;
        wallSeconds = std::chrono::duration<double>(SteadyClock::now() - wall0).count();
    }

    // The game's next deadline, 30 ms after its latest mark (the low 32 bits of a millisecond
    // count, as lastFrameTime), as a monotonic time in nanoseconds.
    int64_t gameDeadline(int64_t now) const {
        const int64_t nowMs = now / NanosPerMs;
        const auto since = static_cast<uint32_t>(static_cast<uint32_t>(nowMs) - gameMark.load());
        return (nowMs - since) * NanosPerMs + PeriodNanos;
    }

    const std::atomic<uint32_t>& gameMark;
    int marks;
    std::vector<double> lateness; // ms
    bool realTime = false;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    std::thread thread;
};

// One mode's window and game, open for all of that mode's stretches.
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

    // A stretch of frames, waitFrame's or the busy-wait's, with the ideal sleeper beside it at
    // the same marks. The first frame only finds the pace and starts the count. Returns whether
    // the sleeper ran under SCHED_FIFO.
    bool stretch(bool busyWait, int frames, Pooled& pool, Pooled& sleeperPool) {
        // The busy-wait build runs as an ordinary thread, as a game without the raise.
        if (busyWait) {
            restoreThreadPriority();
        } else {
            raiseThreadPriority();
        }
        clock.busyWait = busyWait;
        presenter.flips.clear();
        presenter.recording = true;
        runFrame();
        Sleeper sleeper(gameMark, frames);
        const double cpu0 = processCpuSeconds();
        const auto wall0 = SteadyClock::now();
        for (int i = 0; i < frames; ++i) {
            runFrame();
            if (!busyWait) {
                pool.margins += static_cast<double>(wakeMarginNanos()) * 1e-6;
                ++pool.marginFrames;
            }
        }
        const bool realTime = sleeper.finish(sleeperPool);
        // The game's share is the process's less the sleeper's own thread.
        pool.cpuSeconds += processCpuSeconds() - cpu0 - sleeper.threadCpu();
        pool.wallSeconds += std::chrono::duration<double>(SteadyClock::now() - wall0).count();
        presenter.recording = false;
        addPeriods(presenter.flips, pool);
        return realTime;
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
        gameMark.store(lastFrameTime);
    }

    std::unique_ptr<Backend> sdl;
    Platform platform;
    TimedPresenter presenter;
    PacedClock clock;
    NoButtons buttons;
    std::atomic<uint32_t> gameMark{0}; // lastFrameTime after the latest frame, for the sleeper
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

constexpr int BusyWaitShare = 8; // the busy-wait's stretch, as a part of waitFrame's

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

// One mode's stretches: the busy-wait's pooled over every run, waitFrame's and the sleeper's
// beside it kept run by run.
struct ModeFigures {
    Pooled pools[PacingCount];
    std::vector<Pooled> runPaced;
    std::vector<Pooled> runIdeal;
};

double pooledP99(const Pooled& pool) {
    return pool.deviations.empty() ? 0 : percentile(pool.deviations, 99);
}

double p99Ratio(const Pooled& game, const Pooled& ideal) {
    return pooledP99(game) / std::max(pooledP99(ideal), 1e-3);
}

void printPool(const char* mode, Pacing pacing, const Pooled& pool) {
    char margin[16] = "-";
    if (pool.marginFrames > 0) {
        std::snprintf(margin, sizeof margin, "%.2f", pool.margins / pool.marginFrames);
    }
    std::printf("%-12s %-16s %6zu %12.3f %10.3f %8.1f %10s\n", mode, pacingNames[pacing],
                pool.periods.size(), pooledP99(pool), percentile(pool.periods, 50),
                100.0 * pool.cpuSeconds / std::max(pool.wallSeconds, 1e-9), margin);
}

// A mode's stretches in one window: waitFrame, then an eighth as many frames of the busy-wait,
// each with the sleeper beside it.
bool measureMode(const Mode& mode, const Options& options, ModeFigures& figures,
                 bool& idealRealTime) {
    GameSession session(mode);
    if (!session.open()) {
        return false;
    }
    Pooled& paced = figures.runPaced.emplace_back();
    Pooled& ideal = figures.runIdeal.emplace_back();
    idealRealTime = session.stretch(false, options.frames, paced, ideal) && idealRealTime;
    idealRealTime = session.stretch(true, options.frames / BusyWaitShare, figures.pools[BusyWait],
                                    figures.pools[IdealBesideBusy]) &&
                    idealRealTime;
    append(figures.pools[Paced], paced);
    append(figures.pools[Ideal], ideal);
    return true;
}

std::string listed(const std::vector<double>& values) {
    std::string text;
    for (double value : values) {
        char item[16];
        std::snprintf(item, sizeof item, "%s%.2f", text.empty() ? "" : ", ", value);
        text += item;
    }
    return text;
}

// Per mode and over every mode: the p99 ratio over all runs, then each run's own.
void printFigures(const Mode* modes, const ModeFigures* figures, int modeCount, int runs) {
    std::vector<Pooled> runAll(static_cast<size_t>(runs));
    Pooled allPaced;
    Pooled allIdeal;
    for (int m = 0; m < modeCount; ++m) {
        const Pooled* pools = figures[m].pools;
        for (int pacing = 0; pacing < PacingCount; ++pacing) {
            printPool(modes[m].name, static_cast<Pacing>(pacing), pools[pacing]);
        }
        std::vector<double> ratios;
        for (size_t r = 0; r < figures[m].runPaced.size(); ++r) {
            ratios.push_back(p99Ratio(figures[m].runPaced[r], figures[m].runIdeal[r]));
        }
        std::printf("%-12s p99 waitFrame / ideal: %.2f (budget 1.5; each run: %s); busy-wait / "
                    "ideal: %.2f\n",
                    modes[m].name, p99Ratio(pools[Paced], pools[Ideal]), listed(ratios).c_str(),
                    p99Ratio(pools[BusyWait], pools[IdealBesideBusy]));
        append(allPaced, pools[Paced]);
        append(allIdeal, pools[Ideal]);
    }
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
        Pooled paced;
        Pooled ideal;
        for (int m = 0; m < modeCount; ++m) {
            append(paced, figures[m].runPaced[static_cast<size_t>(r)]);
            append(ideal, figures[m].runIdeal[static_cast<size_t>(r)]);
        }
        ratios.push_back(p99Ratio(paced, ideal));
    }
    std::printf("every mode   p99 waitFrame / ideal: %.2f (budget 1.5; each run: %s), waitFrame "
                "%.3f ms, ideal %.3f ms\n",
                p99Ratio(allPaced, allIdeal), listed(ratios).c_str(), pooledP99(allPaced),
                pooledP99(allIdeal));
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

    std::printf("stage 19, %d run(s) of %d frames of waitFrame and %d of the busy-wait per mode, "
                "the ideal sleeper beside each at the same marks, on cores %s%s\n",
                options.runs, options.frames, options.frames / BusyWaitShare,
                coreList(cores).c_str(),
                options.load ? " with one busy competitor on each" : ", at rest");
    std::printf("the ideal sleeper ran %s\n",
                idealRealTime ? "under SCHED_FIFO"
                              : "at ordinary priority: SCHED_FIFO was not permitted");
    std::printf("%-12s %-16s %6s %12s %10s %8s %10s\n", "mode", "pacing", "frames", "p99 |p-30| ms",
                "median ms", "cpu %", "margin ms");
    printFigures(modes, figures, ModeCount, options.runs);
    bench::printSteal(host, &measured);
    return 0;
}
