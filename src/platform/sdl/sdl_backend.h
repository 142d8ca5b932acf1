// The real thing: an SDL2 window, keyboard and joystick, the monotonic clock.
#pragma once

#include <memory>

#include "platform/core/backend.h"
#include "platform/sdl/sdl_options.h"

std::unique_ptr<Backend> createSdlBackend(const SdlOptions& options);
