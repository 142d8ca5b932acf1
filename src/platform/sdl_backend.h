// The real thing: an SDL2 window, keyboard and joystick, the monotonic clock.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/scaling.h"

struct SdlOptions {
    bool windowed = false; // otherwise full screen on the desktop's resolution
    int scale = 0;         // window scale, 1..8; 0 picks the largest up to 2 that fits
    Scaling scaling = Scaling::Auto;
    // Called when the player presses M; the sound hooks its mute switch here.
    std::function<void()> toggleMute = nullptr;
    // Controller mappings beside the game's pictures; the player's own are looked for too.
    std::string padMappingFile = "gamecontrollerdb.txt";
};

std::unique_ptr<Backend> createSdlBackend(const SdlOptions& options);
