// How long before its mark the frame wait wakes to spin the rest: the scheduler wakes a sleeper
// late by an amount that varies with the system and its load, so the margin is learnt from the
// lateness of the last wake-ups instead of being fixed. No clock here: callers measure.
#pragma once

#include <cstdint>

class WakeMargin {
  public:
    static constexpr int64_t MinimumNanos = 500000;  // 0.5 ms
    static constexpr int64_t MaximumNanos = 3000000; // 3 ms
    static constexpr int64_t FirstNanos = 1000000;   // before anything is known
    // Beyond the latest of the window: room for a wake-up a little later than any seen.
    static constexpr int64_t HeadroomNanos = 200000;
    // About two seconds of frames; the latest of these is their 98th to 99th percentile.
    static constexpr int Window = 64;

    // How late a wake-up came after the moment asked for (negative: early, counted as 0).
    void noteLateness(int64_t nanos);
    // The latest lateness of the window plus the headroom, clamped to the bounds.
    int64_t marginNanos() const;

  private:
    int64_t lateness[Window] = {};
    int count = 0;
    int next = 0;
};
