#include "platform/core/monotonic_clock.h"

#include "platform/core/system_timer.h"
#include "platform/core/wake_margin.h"

namespace {

constexpr int64_t NanosPerMilli = 1000000;

WakeMargin margin;
bool priorityAsked = false;

uint32_t millisecondsOf(int64_t nanos) {
    // Only the low 32 bits are kept: callers compare readings as unsigned differences.
    return static_cast<uint32_t>(nanos / NanosPerMilli);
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
    sleepUntilNanos(wakeNanos);
    margin.noteLateness(monotonicNanos() - wakeNanos);
}

void restoreThreadPriority() {
    priorityAsked = true; // and not asked for again
    lowerThreadPriority();
}
