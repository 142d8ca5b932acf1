// Frame pacing: each frame's flip comes at least the given time after the previous wait ended.
#pragma once

#include <cstdint>

class SystemClock;

extern uint32_t lastFrameTime;

// Also starts the count afresh: the first wait measures from time 0 of this clock.
void setPacingClock(SystemClock* clock);
void waitFrame(uint32_t milliseconds);
