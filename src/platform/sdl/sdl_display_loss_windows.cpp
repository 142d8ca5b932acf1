// On Windows the window system does not go away under a running game: closing the window or
// ending the session reaches the game as a quit, through its normal exit.
#include "platform/sdl/sdl_display_loss.h"

void watchDisplayLoss(SDL_Window*) {}

bool displayLost() {
    return false;
}
