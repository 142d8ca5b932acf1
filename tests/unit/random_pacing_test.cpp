#include <gtest/gtest.h>

#include "app/pacing.h"
#include "app/random.h"
#include "platform/core/backend.h"

TEST(Random, FirstValuesAfterKnownSeeds) {
    seedRandom(0);
    EXPECT_EQ(nextRandom(), 38);
    seedRandom(1);
    EXPECT_EQ(nextRandom(), 41);
    EXPECT_EQ(nextRandom(), 18467);
    EXPECT_EQ(nextRandom(), 6334);
    // The state is the full 32 bits, wrapping modulo 2^32: (2^32 - 1) * 214013 + 2531011 leaves
    // 2531011 - 214013.
    seedRandom(0xFFFFFFFFu);
    EXPECT_EQ(nextRandom(), 35);
    EXPECT_EQ(randomState, 2316998u);
}

namespace {

// A clock the test moves by hand; idling jumps to the deadline and counts the idles.
class ScriptedClock final : public SystemClock {
  public:
    uint32_t milliseconds() override { return clock; }
    void idleUntil(uint32_t deadline) override {
        ++idles;
        clock = deadline;
    }
    void set(uint32_t now) { clock = now; }
    void advance(uint32_t milliseconds) { clock += milliseconds; }
    int idles = 0;

  private:
    uint32_t clock = 0;
};

} // namespace

TEST(Pacing, WaitsFromTheEndOfThePreviousWaitWithoutCatchingUp) {
    ScriptedClock clock;
    setPacingClock(&clock);

    // The first call returns at once when the clock is far from 0.
    clock.set(100000);
    lastFrameTime = 0;
    waitFrame(30);
    EXPECT_EQ(lastFrameTime, 100000u);
    EXPECT_EQ(clock.idles, 0);

    // A frame that took 10 ms waits the other 20.
    clock.advance(10);
    waitFrame(30);
    EXPECT_EQ(lastFrameTime, 100030u);

    // A frame that took 45 ms does not wait; the next is measured from this one.
    clock.advance(45);
    waitFrame(30);
    EXPECT_EQ(lastFrameTime, 100075u);
    clock.advance(1);
    waitFrame(30);
    EXPECT_EQ(lastFrameTime, 100105u);

    // Across the 32-bit wrap the difference is still 30.
    lastFrameTime = 0xFFFFFFF0u;
    clock.set(0xFFFFFFF5u);
    waitFrame(30);
    EXPECT_EQ(lastFrameTime, 14u);
    setPacingClock(nullptr);
}
