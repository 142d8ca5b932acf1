// The frame period of the title in a real x1 window, paced by waitFrame (sleep, then spin the
// last stretch) and, side by side, by a pure busy-wait of the same loop. Run under a display:
//   xvfb-run -s "-screen 0 1280x1024x24" ./pacing_timing [frames]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/pacing.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/sdl_backend.h"
#include "scenes/title_scene.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The real backend with two changes: the moment of each flip is noted (it follows the end of
// waitFrame directly), and in the busy-wait build idling returns at once, so waitFrame spins.
class TimedBackend final : public SystemBackend {
  public:
    TimedBackend(SystemBackend& inner, bool busyWait) : inner(inner), busyWait(busyWait) {}

    bool openWindow(std::string& error) override { return inner.openWindow(error); }
    bool openDisplay(int w, int h, std::string& error) override {
        return inner.openDisplay(w, h, error);
    }
    void closeDisplay() override { inner.closeDisplay(); }
    void destroyWindow() override { inner.destroyWindow(); }
    void hideCursor() override { inner.hideCursor(); }
    bool nextEvent(SystemEvent& event) override { return inner.nextEvent(event); }
    bool startsActive() const override { return inner.startsActive(); }
    void restoreDisplay() override { inner.restoreDisplay(); }
    void present(const uint16_t* pixels, int pitch) override {
        if (recording) {
            flips.push_back(SteadyClock::now());
        }
        inner.present(pixels, pitch);
    }
    uint32_t milliseconds() override { return inner.milliseconds(); }
    void idleUntil(uint32_t deadline) override {
        if (!busyWait) {
            inner.idleUntil(deadline);
        }
    }
    void sample(InputFrame& frame) override { inner.sample(frame); }

    bool recording = false;
    std::vector<SteadyClock::time_point> flips;

  private:
    SystemBackend& inner;
    bool busyWait;
};

struct Result {
    double medianMs;
    double p99DeviationMs;
    double maxDeviationMs;
    double cpuPercent;
};

bool measure(bool busyWait, int frames, Result& result) {
    std::unique_ptr<SystemBackend> sdl = createSdlBackend(SdlOptions{true, 1});
    TimedBackend backend(*sdl, busyWait);
    backend.flips.reserve(static_cast<size_t>(frames) + 1);
    std::string error;
    if (!backend.openWindow(error)) {
        std::fprintf(stderr, "pacing_timing: %s\n", error.c_str());
        return false;
    }
    if (!initDisplay(backend, 640, 480, 16)) {
        std::fprintf(stderr, "pacing_timing: the display cannot be set up\n");
        shutdownDisplay();
        return false;
    }
    setPacingClock(&backend);
    setInputSource(&backend);
    clearInput();
    lastFrameTime = 0;
    auto title = std::make_unique<TitleScene>();
    title->enter();

    // As the main loop does: waiting events first, then a frame.
    SystemEvent event{};
    auto runFrame = [&] {
        while (backend.nextEvent(event)) {
        }
        title->frame();
    };
    for (int i = 0; i < 30; ++i) {
        runFrame();
    }
    backend.recording = true;
    const double cpu0 = processCpuSeconds();
    const auto wall0 = SteadyClock::now();
    for (int i = 0; i <= frames; ++i) {
        runFrame();
    }
    const double cpu = processCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(SteadyClock::now() - wall0).count();

    title->leave();
    setInputSource(nullptr);
    setPacingClock(nullptr);
    shutdownDisplay();

    std::vector<double> periods;
    std::vector<double> deviations;
    for (size_t i = 1; i < backend.flips.size(); ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(backend.flips[i] - backend.flips[i - 1])
                .count();
        periods.push_back(ms);
        deviations.push_back(std::fabs(ms - 30.0));
    }
    std::sort(periods.begin(), periods.end());
    std::sort(deviations.begin(), deviations.end());
    result.medianMs = periods[periods.size() / 2];
    result.p99DeviationMs = deviations[(deviations.size() * 99) / 100];
    result.maxDeviationMs = deviations.back();
    result.cpuPercent = 100.0 * cpu / wall;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 300;
    // The title loads its bitmaps from bmp/ under the working directory.
    if (chdir(RINGS_RUN_DIR) != 0) {
        std::perror("pacing_timing: " RINGS_RUN_DIR);
        return 1;
    }
    std::printf("title in a x1 window, %d frames each\n", frames);
    std::printf("%-12s %12s %16s %16s %8s\n", "pacing", "median ms", "p99 |p-30| ms",
                "max |p-30| ms", "cpu %");
    for (bool busyWait : {false, true}) {
        Result r{};
        if (!measure(busyWait, frames, r)) {
            return 1;
        }
        std::printf("%-12s %12.3f %16.3f %16.3f %8.1f\n", busyWait ? "busy-wait" : "waitFrame",
                    r.medianMs, r.p99DeviationMs, r.maxDeviationMs, r.cpuPercent);
    }
    return 0;
}
