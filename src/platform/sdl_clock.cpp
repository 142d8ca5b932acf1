#include "platform/sdl_clock.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr int64_t NanosPerMilli = 1000000;
constexpr int64_t NanosPerSecond = 1000000000;

int64_t monotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * NanosPerSecond + now.tv_nsec;
}

uint32_t millisecondsOf(int64_t nanos) {
    // Only the low 32 bits are kept: callers compare readings as unsigned differences.
    return static_cast<uint32_t>(nanos / NanosPerMilli);
}

} // namespace

uint32_t monotonicMilliseconds() {
    return millisecondsOf(monotonicNanos());
}

bool wakeTimeBefore(int64_t nowNanos, uint32_t deadline, int64_t& wakeNanos) {
    // A signed difference, so a deadline just past a wrap of the clock still lies ahead.
    const auto ahead = static_cast<int32_t>(deadline - millisecondsOf(nowNanos));
    if (ahead <= 1) {
        return false;
    }
    // The very start of the millisecond before the deadline; the caller spins the rest, which
    // keeps the frame period exact despite the scheduler's wake-up latency.
    wakeNanos = nowNanos - nowNanos % NanosPerMilli + (ahead - 1) * NanosPerMilli;
    return true;
}

void sleepUntilShortlyBefore(uint32_t deadline) {
    int64_t wakeNanos = 0;
    if (!wakeTimeBefore(monotonicNanos(), deadline, wakeNanos)) {
        return;
    }
    timespec wake{};
    wake.tv_sec = static_cast<time_t>(wakeNanos / NanosPerSecond);
    wake.tv_nsec = static_cast<long>(wakeNanos % NanosPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}
