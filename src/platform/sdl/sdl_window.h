// The game's window: its first size and place on the screen, and Alt+Enter between full screen
// and the window, which comes back with the size and place it had.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/sdl/sdl_handles.h"

class SdlWindowShape {
  public:
    // scale 0 picks the largest, at most 2, whose framed window fits the usable area.
    SdlWindowHandle create(const char* title, bool fullScreen, int scale, std::string& error);
    void toggleFullScreen(SDL_Window* window);
    bool isFullScreen() const { return fullScreen; }

  private:
    void fitWindowed(SDL_Window* window, uint64_t frameWaitMilliseconds);

    int askedScale = 0;
    bool fullScreen = false;
    bool remembered = false; // the window's geometry before it went full screen
    SDL_Rect windowed{0, 0, 0, 0};
};
