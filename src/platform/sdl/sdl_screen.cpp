#include "platform/sdl/sdl_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/startup_report.h"
#include "platform/sdl/sdl_display_loss.h"

namespace {

constexpr const char* WindowTitle = "DirectDraw Window";
constexpr const char* WindowClass = "DirectDraw Windows Class";

// Whether the user named this driver in SDL_VIDEODRIVER, which may list several.
bool driverRequested(const char* driver) {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested == nullptr) {
        return false;
    }
    const size_t length = std::strlen(driver);
    for (const char* p = requested; *p != '\0';) {
        const char* end = std::strchr(p, ',');
        const size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == length && SDL_strncasecmp(p, driver, n) == 0) {
            return true;
        }
        if (end == nullptr) {
            break;
        }
        p = end + 1;
    }
    return false;
}

bool isInvisibleDriver(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// libwayland prints its own complaint when it has no runtime directory to find a compositor in.
bool waylandCannotConnect() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const bool absoluteDisplay = display != nullptr && display[0] == '/';
    return (runtime == nullptr || *runtime == '\0') && socket == nullptr && !absoluteDisplay;
}

// Unless the user chose, SDL may try every driver that can show a window, and no other.
void chooseVideoDrivers() {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested != nullptr && *requested != '\0') {
        return;
    }
    const bool skipWayland = waylandCannotConnect();
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || isInvisibleDriver(driver) ||
            (skipWayland && std::strcmp(driver, "wayland") == 0)) {
            continue;
        }
        list += list.empty() ? "" : ",";
        list += driver;
    }
    if (!list.empty()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, list.c_str());
    }
}

std::string whyNoDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 != nullptr && *x11 != '\0';
    const bool hasWayland = wayland != nullptr && *wayland != '\0';
    std::string why = "cannot open a display: no X11 or Wayland display (";
    if (!hasX11 && !hasWayland) {
        why += "DISPLAY is not set";
    } else if (hasX11) {
        why += std::string("DISPLAY=") + x11 + " does not answer";
    } else {
        why += std::string("WAYLAND_DISPLAY=") + wayland + " does not answer";
    }
    return why + ")";
}

// The game takes no text, so it needs no compose table; Xlib would otherwise parse the locale's
// (thousands of lines, some 20 ms of the start) while SDL opens its input method. A table the
// player chose stays in force.
void skipComposeTable() {
    SDL_setenv("XCOMPOSEFILE", "/dev/null", 0);
}

} // namespace

SdlScreen::SdlScreen(SdlOptions options) : options(std::move(options)) {
    if (this->options.scale < 0 || this->options.scale > 8) {
        this->options.scale = 0;
    }
}

bool SdlScreen::openWindow(std::string& error) {
    // SDL names the X11 window class (and the Wayland app id) after this variable.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", WindowClass, 1);
    // Without a display SDL would quietly fall back to drivers that show nothing, and the game
    // would run unseen.
    chooseVideoDrivers();
    skipComposeTable();
    reportStartupMoment("video starting");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const bool userChose = std::getenv("SDL_VIDEODRIVER") != nullptr;
        error =
            userChose ? std::string("cannot start SDL video: ") + SDL_GetError() : whyNoDisplay();
        return false;
    }
    sdlStarted = true;
    reportStartupMoment("video started");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && isInvisibleDriver(driver) && !driverRequested(driver)) {
        error = whyNoDisplay();
        return false;
    }
    // The controls are sampled from device state each frame; events about them would only
    // lengthen the queue that the main loop drains one event per pass. Button events stay on:
    // SDL makes a controller's Start and Back events from them.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION,
                        SDL_CONTROLLERAXISMOTION}) {
        SDL_EventState(type, SDL_IGNORE);
    }

    window = shape.create(WindowTitle, !options.windowed, options.scale, error);
    if (window == nullptr) {
        return false;
    }
    watchDisplayLoss(window.get());
    // No text is typed into the game; this also keeps input methods out of the way.
    SDL_StopTextInput();
    return true;
}

bool SdlScreen::openDisplay(int width, int height, std::string& error) {
    if (window == nullptr) {
        error = "no window to show the picture in";
        return false;
    }
    shown.setScaling(options.scaling);
    if (!shown.open(window.get(), width, height, error)) {
        return false;
    }
    // After the renderer, which may have re-created the window. Without a window manager SDL
    // gives the new window the input focus itself.
    SDL_RaiseWindow(window.get());
    return true;
}

void SdlScreen::destroyWindow() {
    // Hiding is enough for the player; the window itself goes with the backend.
    if (window != nullptr && !displayLost()) {
        SDL_HideWindow(window.get());
    }
}

void SdlScreen::closeDisplay() {
    if (!displayLost()) { // what the renderer holds goes with the process
        shown.close();
    }
}

bool SdlScreen::hasFocus() const {
    const Uint32 flags = window != nullptr ? SDL_GetWindowFlags(window.get()) : 0;
    return (flags & SDL_WINDOW_INPUT_FOCUS) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
}

void SdlScreen::present(const uint16_t* pixels, int pitchPixels) {
    shown.present(pixels, pitchPixels);
    if (firstShown) {
        const std::function<void()> call = std::move(firstShown);
        firstShown = nullptr;
        call();
    }
}

void SdlScreen::shutDown() {
    if (displayLost()) {
        // Closing SDL's X connections would call on a server that is gone, and Xlib exits from
        // a failed call on one whose handler is not ours; the system takes them back at exit.
        (void)window.release();
        sdlStarted = false;
        return;
    }
    window.reset();
    if (sdlStarted) {
        SDL_Quit();
        sdlStarted = false;
    }
}
