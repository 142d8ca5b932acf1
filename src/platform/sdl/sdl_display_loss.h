// The display going away under a running game (the X server killed, the session gone): Xlib's
// own handler would print its line and exit at once, losing what the run has not yet written.
// Instead the loss is noted and the run ends through its normal exit.
#pragma once

#include <SDL.h>

// Takes over the fatal-error handling of the window's X connection; nothing on another system.
void watchDisplayLoss(SDL_Window* window);
// The connection has failed; SDL's calls on it return without effect from then on.
bool displayLost();
