// What the frame clock needs of the system: a monotonic clock in nanoseconds and a sleep until
// a moment of it, and the thread's priority (posix_timer.cpp, windows_timer.cpp). Raising it is
// raiseThreadPriority in monotonic_clock.h.
#pragma once

#include <cstdint>

int64_t monotonicNanos();
// Returns at wakeNanos or, by the scheduler's lateness, after it; at once when that is past.
void sleepUntilNanos(int64_t wakeNanos);
// Back to the ordinary priority.
void lowerThreadPriority();
