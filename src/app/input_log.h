// What a run's input is told to: every frame's sampled buttons and every Escape release the game
// is given. The recorder writes them to a file; the proof keeper holds them in memory.
#pragma once

#include "platform/core/input.h"

class InputLog {
  public:
    virtual ~InputLog() = default;
    virtual void recordFrame(const InputFrame& frame) = 0;
    virtual void recordEscape() = 0;
};
