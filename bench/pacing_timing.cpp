// The frame period of stage 19 in a real window, paced by waitFrame (sleep, then spin the last
// stretch) and, side by side, by a pure busy-wait of the same loop at ordinary priority: x1 and
// x2 windows and full screen, interleaved, each run 1000 frames. With --load the process and two
// busy competitors are pinned to two cores. Run under a display with a window manager, e.g.
//   Xvfb :5 -screen 0 1920x1080x24 & openbox & DISPLAY=:5 ./pacing_timing [--load]
// Options: --frames N (1000), --runs N (3).
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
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

    std::vector<double> periods;
    std::vector<double> deviations;
    for (size_t i = 1; i < presenter.flips.size(); ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(presenter.flips[i] - presenter.flips[i - 1])
                .count();
        periods.push_back(ms);
        deviations.push_back(std::fabs(ms - 30.0));
    }
    result.medianMs = percentile(periods, 50);
    result.p99DeviationMs = percentile(deviations, 99);
    result.cpuPercent = 100.0 * cpu / wall;
    return true;
}

// Two processes that never sleep, on the same two cores as this one.
std::vector<pid_t> startCompetitors() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    if (sched_setaffinity(0, sizeof cores, &cores) != 0) {
        std::perror("pacing_timing: sched_setaffinity");
    }
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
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
};

double middle(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double lowest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double highest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv) {
    int frames = 1000;
    int runs = 3;
    bool load = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--load") == 0) {
            load = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::max(100, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: pacing_timing [--load] [--frames N] [--runs N]\n");
            return 2;
        }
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
    Series series[ModeCount][2]; // [mode][busy-wait]
    const std::vector<pid_t> competitors = load ? startCompetitors() : std::vector<pid_t>{};
    for (int run = 0; run < runs; ++run) {
        for (int m = 0; m < ModeCount; ++m) {
            for (int busy = 0; busy < 2; ++busy) {
                // The busy-wait build runs as an ordinary thread, as a game without the raise.
                if (busy == 1) {
                    restoreThreadPriority();
                } else {
                    raiseThreadPriority();
                }
                Result r{};
                if (!measure(modes[m], busy == 1, frames, r)) {
                    stopCompetitors(competitors);
                    return 1;
                }
                series[m][busy].p99.push_back(r.p99DeviationMs);
                series[m][busy].median.push_back(r.medianMs);
                series[m][busy].cpu.push_back(r.cpuPercent);
                series[m][busy].margin.push_back(r.marginMs);
            }
        }
    }
    stopCompetitors(competitors);

    std::printf("stage 19, %d runs of %d frames each, interleaved%s\n", runs, frames,
                load ? "; pinned to cores 0-1 with 2 busy competitors" : "; at rest");
    std::printf("%-12s %-10s %22s %14s %18s %10s\n", "mode", "pacing", "p99 |p-30| ms (range)",
                "median ms", "cpu % (range)", "margin ms");
    for (int m = 0; m < ModeCount; ++m) {
        for (int busy = 0; busy < 2; ++busy) {
            const Series& s = series[m][busy];
            std::printf("%-12s %-10s %8.3f (%5.3f-%5.3f) %14.3f %6.1f (%4.1f-%4.1f) %10s\n",
                        modes[m].name, busy == 1 ? "busy-wait" : "waitFrame", middle(s.p99),
                        lowest(s.p99), highest(s.p99), middle(s.median), middle(s.cpu),
                        lowest(s.cpu), highest(s.cpu),
                        busy == 1 ? "-" : std::to_string(middle(s.margin)).substr(0, 5).c_str());
        }
        std::printf("%-12s ratio p99 waitFrame / busy-wait: %.2f\n", modes[m].name,
                    middle(series[m][0].p99) / middle(series[m][1].p99));
    }
    return 0;
}
