// When the frame wait wakes up, including across the wrap of the 32-bit millisecond clock, and how
// its margin follows the lateness of past wake-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/monotonic_clock.h"
#include "platform/core/wake_margin.h"

namespace {

constexpr int64_t Milli = 1000000;
constexpr int64_t Micro = 1000;

TEST(MonotonicClockTest, WakesTheMarginBeforeTheMillisecondOfTheDeadline) {
    struct Case {
        int64_t nowNanos;
        uint32_t deadline;
        int64_t margin;
        bool sleeps;
        int64_t wakeNanos;
    };
    const int64_t wrap = int64_t{1} << 32; // the millisecond reading is 0 again here
    const Case cases[] = {
        {1000 * Milli + 500000, 1030, Milli, true, 1029 * Milli},
        {1000 * Milli + 500000, 1030, 500 * Micro, true, 1029 * Milli + 500 * Micro},
        {1000 * Milli + 500000, 1030, 3 * Milli, true, 1027 * Milli},
        {1000 * Milli, 1002, Milli, true, 1001 * Milli},
        {1000 * Milli, 1001, 500 * Micro, true, 1000 * Milli + 500 * Micro},
        // No more time left than the margin, or none at all: the caller spins.
        {1000 * Milli, 1001, Milli, false, 0},
        {1000 * Milli + 999999, 1001, 500 * Micro, false, 0},
        {1000 * Milli + 200000, 1003, 3 * Milli, false, 0},
        {1000 * Milli, 1000, Milli, false, 0},
        {1000 * Milli, 999, Milli, false, 0},
        {1000 * Milli, 1000 - 30, Milli, false, 0},
        // The reading wraps between now and the deadline.
        {(wrap - 5) * Milli + 300000, 25, Milli, true, (wrap + 24) * Milli},
        // Long after boot the reading has wrapped already; only its low 32 bits count.
        {(3 * wrap + 10) * Milli + 1, 40, 2 * Milli, true, (3 * wrap + 38) * Milli},
    };
    for (const Case& c : cases) {
        int64_t wake = 0;
        EXPECT_EQ(wakeTimeBefore(c.nowNanos, c.deadline, c.margin, wake), c.sleeps)
            << "now " << c.nowNanos << " deadline " << c.deadline << " margin " << c.margin;
        if (c.sleeps) {
            EXPECT_EQ(wake, c.wakeNanos) << "now " << c.nowNanos << " deadline " << c.deadline;
        }
    }
}

TEST(MonotonicClockTest, SleepEndsNoEarlierThanTheLargestMarginBeforeTheDeadline) {
    const uint32_t start = monotonicMilliseconds();
    sleepUntilShortlyBefore(start + 15);
    // The margin is at most 3 ms, and the deadline's millisecond starts 1 ms before it is over.
    EXPECT_GE(static_cast<int32_t>(monotonicMilliseconds() - (start + 15 - 3 - 1)), 0);
    // A deadline that has passed returns at once instead of sleeping for 2^32 ms.
    sleepUntilShortlyBefore(start - 100);
}

TEST(WakeMarginTest, FollowsTheLatestWakeUpOfTheWindowWithinItsBounds) {
    struct Case {
        const char* what;
        std::vector<int64_t> lateness; // in microseconds, oldest first
        int64_t expectedMicros;
    };
    const std::vector<int64_t> quiet(64, 40);
    std::vector<int64_t> spikeThenQuiet{9000};
    spikeThenQuiet.insert(spikeThenQuiet.end(), quiet.begin(), quiet.end());
    std::vector<int64_t> spikeInWindow{9000};
    spikeInWindow.insert(spikeInWindow.end(), 63, 40);
    const Case cases[] = {
        {"nothing known yet", {}, 1000},
        {"prompt wake-ups: the least margin", {40, 60, 10}, 500},
        {"early counts as on time", {-700, 100}, 500},
        {"the latest plus 0.2 ms", {100, 1800, 300}, 2000},
        {"at most 3 ms", {100, 2900}, 3000},
        {"a spike is remembered for the window", spikeInWindow, 3000},
        {"and then forgotten", spikeThenQuiet, 500},
        {"steady 1.5 ms", std::vector<int64_t>(100, 1500), 1700},
    };
    for (const Case& c : cases) {
        WakeMargin margin;
        for (int64_t micros : c.lateness) {
            margin.noteLateness(micros * Micro);
        }
        EXPECT_EQ(margin.marginNanos(), c.expectedMicros * Micro) << c.what;
    }
}

} // namespace
