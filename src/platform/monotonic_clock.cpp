#include "platform/monotonic_clock.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/wake_margin.h"

namespace {

constexpr int64_t NanosPerMilli = 1000000;
constexpr int64_t NanosPerSecond = 1000000000;
// The lowest real-time priority: ahead of every ordinary thread, behind the system's own.
constexpr int RealTimePriority = 1;
constexpr int RaisedNice = -10;

WakeMargin margin;
bool priorityAsked = false;

int64_t monotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * NanosPerSecond + now.tv_nsec;
}

uint32_t millisecondsOf(int64_t nanos) {
    // Only the low 32 bits are kept: callers compare readings as unsigned differences.
    return static_cast<uint32_t>(nanos / NanosPerMilli);
}

int threadId() {
    return static_cast<int>(gettid());
}

} // namespace

uint32_t monotonicMilliseconds() {
    return millisecondsOf(monotonicNanos());
}

int64_t wakeMarginNanos() {
    return margin.marginNanos();
}

bool wakeTimeBefore(int64_t nowNanos, uint32_t deadline, int64_t marginNanos, int64_t& wakeNanos) {
    // A signed difference, so a deadline just past a wrap of the clock still lies ahead.
    const auto ahead = static_cast<int32_t>(deadline - millisecondsOf(nowNanos));
    if (ahead <= 0) {
        return false;
    }
    // The clock first reads deadline at the start of that millisecond; the caller spins from the
    // wake-up to there, which keeps the frame period exact despite the scheduler's lateness.
    const int64_t mark = nowNanos - nowNanos % NanosPerMilli + ahead * NanosPerMilli;
    wakeNanos = mark - marginNanos;
    return wakeNanos > nowNanos;
}

void sleepUntilShortlyBefore(uint32_t deadline) {
    // Asked for by the first wait, so only a run that really waits on this clock has it.
    if (!priorityAsked) {
        priorityAsked = true;
        raiseThreadPriority();
    }
    const int64_t now = monotonicNanos();
    int64_t wakeNanos = 0;
    // Less time left than the margin (a short idle, a long frame): the least margin still
    // spares the processor most of it.
    if (!wakeTimeBefore(now, deadline, margin.marginNanos(), wakeNanos) &&
        !wakeTimeBefore(now, deadline, WakeMargin::MinimumNanos, wakeNanos)) {
        return;
    }
    timespec wake{};
    wake.tv_sec = static_cast<time_t>(wakeNanos / NanosPerSecond);
    wake.tv_nsec = static_cast<long>(wakeNanos % NanosPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
    margin.noteLateness(monotonicNanos() - wakeNanos);
}

bool raiseThreadPriority() {
    // The timer may otherwise defer a wake-up by 50 us to batch it with others.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = RealTimePriority;
    if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) {
        return true;
    }
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId()), RaisedNice) == 0;
}

void restoreThreadPriority() {
    priorityAsked = true; // and not asked for again
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, static_cast<id_t>(threadId()), 0);
}
