// The millisecond clock of a real run and the sleep that spares the processor while a frame waits.
#pragma once

#include <cstdint>

// Milliseconds of the monotonic clock since boot, wrapping at 2^32.
uint32_t monotonicMilliseconds();
// Sleeps until shortly before the clock reads deadline, by a margin learnt from how late past
// wake-ups came (0.5 to 3 ms); returns at once when that moment is past. Never returns after
// the deadline but for the scheduler's lateness. The first call raises the thread's priority.
void sleepUntilShortlyBefore(uint32_t deadline);

// The margin the next sleep leaves before its deadline, for benchmarks.
int64_t wakeMarginNanos();

// When to wake, in nanoseconds of the monotonic clock: marginNanos before the clock first reads
// deadline; false when that moment is not ahead of now.
bool wakeTimeBefore(int64_t nowNanos, uint32_t deadline, int64_t marginNanos, int64_t& wakeNanos);

// Asks the system to run this thread ahead of ordinary work, so that its wake-ups come on time
// under load: a real-time policy where granted, else a higher nice level, else nothing. Threads
// it starts later do not inherit it. True when something was granted.
bool raiseThreadPriority();
// Back to the ordinary policy and nice level, for good.
void restoreThreadPriority();
