#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/core/monotonic_clock.h"
#include "platform/core/system_timer.h"

namespace {

constexpr int64_t NanosPerSecond = 1000000000;
// The lowest real-time priority: ahead of every ordinary thread, behind the system's own.
constexpr int RealTimePriority = 1;
constexpr int RaisedNice = -10;

int threadId() {
    return static_cast<int>(gettid());
}

} // namespace

int64_t monotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * NanosPerSecond + now.tv_nsec;
}

void sleepUntilNanos(int64_t wakeNanos) {
    timespec wake{};
    wake.tv_sec = static_cast<time_t>(wakeNanos / NanosPerSecond);
    wake.tv_nsec = static_cast<long>(wakeNanos % NanosPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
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

void lowerThreadPriority() {
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, static_cast<id_t>(threadId()), 0);
}
