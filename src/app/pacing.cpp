#include "app/pacing.h"

#include "platform/core/backend.h"

uint32_t lastFrameTime = 0;

namespace {
SystemClock* pacingClock = nullptr;
}

void setPacingClock(SystemClock* clock) {
    pacingClock = clock;
    lastFrameTime = 0; // a new clock, a new count
}

void waitFrame(uint32_t milliseconds) {
    if (pacingClock == nullptr) {
        return;
    }
    // Differences are taken modulo 2^32, so the clock may wrap between two frames.
    uint32_t now = pacingClock->milliseconds();
    if (now - lastFrameTime < milliseconds) {
        // Sleep most of the way instead of burning a core, then spin the last stretch.
        pacingClock->idleUntil(lastFrameTime + milliseconds);
        now = pacingClock->milliseconds();
        while (now - lastFrameTime < milliseconds) {
            now = pacingClock->milliseconds();
        }
    }
    // The frame is measured from when this wait ended; lost time is not made up.
    lastFrameTime = now;
}
