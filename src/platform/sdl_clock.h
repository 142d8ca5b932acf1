// The millisecond clock of a real run and the sleep that spares the processor while a frame waits.
#pragma once

#include <cstdint>

// Milliseconds of the monotonic clock since boot, wrapping at 2^32.
uint32_t monotonicMilliseconds();
// Sleeps until 1 ms before the clock reads deadline; returns at once when that moment is past.
void sleepUntilShortlyBefore(uint32_t deadline);

// When to wake, in nanoseconds of the monotonic clock, so that the clock then reads deadline - 1;
// false when that moment is not ahead of now.
bool wakeTimeBefore(int64_t nowNanos, uint32_t deadline, int64_t& wakeNanos);
