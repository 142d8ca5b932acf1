// The real thing: an SDL2 window, keyboard and joystick, the monotonic clock.
#pragma once

#include <functional>
#include <memory>

#include "platform/backend.h"

struct SdlOptions {
    bool windowed = false; // otherwise full screen on the desktop's resolution
    int scale = 2;         // window scale, 1..8
    // Called when the player presses M; the sound hooks its mute switch here.
    std::function<void()> toggleMute = nullptr;
};

std::unique_ptr<SystemBackend> createSdlBackend(const SdlOptions& options);
