// How the player asked for the SDL window: read by the backend and by the screen it makes.
#pragma once

#include <functional>
#include <string>

#include "platform/core/scaling.h"

struct SdlOptions {
    bool windowed = false; // otherwise full screen on the desktop's resolution
    int scale = 0;         // window scale, 1..8; 0 picks the largest up to 2 that fits
    Scaling scaling = Scaling::Auto;
    // Called when the player presses M; the sound hooks its mute switch here.
    std::function<void()> toggleMute = nullptr;
    // Controller mappings beside the game's pictures; the player's own are looked for too.
    std::string padMappingFile = "gamecontrollerdb.txt";
};
