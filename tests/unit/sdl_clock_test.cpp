// When the frame wait wakes up, including across the wrap of the 32-bit millisecond clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sdl_clock.h"

namespace {

constexpr int64_t Milli = 1000000;

TEST(SdlClockTest, WakesAtTheStartOfTheMillisecondBeforeTheDeadline) {
    struct Case {
        int64_t nowNanos;
        uint32_t deadline;
        bool sleeps;
        int64_t wakeNanos;
    };
    const int64_t wrap = int64_t{1} << 32; // the millisecond reading is 0 again here
    const Case cases[] = {
        {1000 * Milli + 500000, 1030, true, 1029 * Milli},
        {1000 * Milli, 1002, true, 1001 * Milli},
        // Less than a whole millisecond to go, or none: the caller spins.
        {1000 * Milli + 999999, 1001, false, 0},
        {1000 * Milli, 1000, false, 0},
        {1000 * Milli, 999, false, 0},
        {1000 * Milli, 1000 - 30, false, 0},
        // The reading wraps between now and the deadline.
        {(wrap - 5) * Milli + 300000, 25, true, (wrap + 24) * Milli},
        // Long after boot the reading has wrapped already; only its low 32 bits count.
        {(3 * wrap + 10) * Milli + 1, 40, true, (3 * wrap + 39) * Milli},
    };
    for (const Case& c : cases) {
        int64_t wake = 0;
        EXPECT_EQ(wakeTimeBefore(c.nowNanos, c.deadline, wake), c.sleeps)
            << "now " << c.nowNanos << " deadline " << c.deadline;
        if (c.sleeps) {
            EXPECT_EQ(wake, c.wakeNanos) << "now " << c.nowNanos << " deadline " << c.deadline;
        }
    }
}

TEST(SdlClockTest, SleepNeverEndsBeforeTheMillisecondBeforeTheDeadline) {
    const uint32_t start = monotonicMilliseconds();
    sleepUntilShortlyBefore(start + 15);
    EXPECT_GE(static_cast<int32_t>(monotonicMilliseconds() - (start + 14)), 0);
    // A deadline that has passed returns at once instead of sleeping for 2^32 ms.
    sleepUntilShortlyBefore(start - 100);
}

} // namespace
