#include "platform/sdl/sdl_display_loss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Set on the thread that drives the window, inside an Xlib call, read by the same thread.
bool lost = false;

// Instead of Xlib's message: the game says it in its own words when the run ends.
int noteLoss(Display*) {
    lost = true;
    return 0;
}

// Returning, unlike Xlib's default which exits, lets the run go on to its normal end; Xlib then
// refuses every further request on the connection.
void keepRunning(Display*, void*) {
    lost = true;
}

} // namespace

void watchDisplayLoss(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    XSetIOErrorHandler(noteLoss);
    XSetIOErrorExitHandler(info.info.x11.display, keepRunning, nullptr);
}

bool displayLost() {
    return lost;
}
