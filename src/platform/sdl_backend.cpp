#include "platform/sdl_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "app/constants.h"
#include "platform/monotonic_clock.h"
#include "platform/pause_state.h"
#include "platform/sdl_input.h"
#include "platform/sdl_present.h"
#include "platform/sdl_window.h"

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

// For start-up timing, beside the first frame's report: a moment on the clock a launcher can read.
void reportStartupMark(const char* what) {
    const char* report = std::getenv("RINGS_REPORT_FIRST_FRAME");
    if (report != nullptr && std::strcmp(report, "1") == 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "rings: %s at %lld.%09ld\n", what, static_cast<long long>(now.tv_sec),
                     now.tv_nsec);
    }
}

// The game takes no text, so it needs no compose table; Xlib would otherwise parse the locale's
// (thousands of lines, some 20 ms of the start) while SDL opens its input method. A table the
// player chose stays in force.
void skipComposeTable() {
    setenv("XCOMPOSEFILE", "/dev/null", 0);
}

class SdlBackend final : public Backend,
                         public GameWindow,
                         public Presenter,
                         public EventSource,
                         public SystemClock,
                         public InputSource {
  public:
    explicit SdlBackend(SdlOptions options) : options(std::move(options)) {
        if (this->options.scale < 0 || this->options.scale > 8) {
            this->options.scale = 0;
        }
    }
    ~SdlBackend() override;

    Platform services() override { return Platform{this, this, this, this, this}; }

    bool openWindow(std::string& error) override;
    bool openDisplay(int width, int height, std::string& error) override;
    void closeDisplay() override { presenter.close(); }
    void destroyWindow() override;
    void hideCursor() override { SDL_ShowCursor(SDL_DISABLE); }
    bool nextEvent(SystemEvent& event) override;
    // Activation arrives as an event once the window is shown.
    bool startsActive() const override { return false; }
    void restoreDisplay() override { presenter.restore(); }
    void present(const uint16_t* pixels, int pitchPixels) override;
    uint32_t milliseconds() override { return monotonicMilliseconds(); }
    void idleUntil(uint32_t deadline) override { sleepUntilShortlyBefore(deadline); }
    void sample(InputFrame& frame) override { devices.sample(frame); }
    void setPausable(bool pausable) override { pause.setPausable(pausable); }

  private:
    SystemEvent windowEvent(const SDL_WindowEvent& e);
    SystemEvent playerCommand(PlayerCommand command);
    // Activated or Deactivated as frames now run or not, with the card to match.
    SystemEvent reportActivity();
    void deviceEvent(const SDL_Event& e);
    void toggleFullScreen();
    bool hasFocus() const;

    SdlOptions options;
    bool sdlStarted = false;
    SDL_Window* window = nullptr;
    SdlPresenter presenter;
    SdlWindowShape shape;
    SdlDevices devices;
    bool devicesTried = false;
    PauseState pause;
    bool everActivated = false;
    bool closeReported = false;
};

SdlBackend::~SdlBackend() {
    presenter.close();
    devices.stop();
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    if (sdlStarted) {
        SDL_Quit();
    }
}

bool SdlBackend::openWindow(std::string& error) {
    // SDL names the X11 window class (and the Wayland app id) after this variable.
    setenv("SDL_VIDEO_X11_WMCLASS", WindowClass, 1);
    // Without a display SDL would quietly fall back to drivers that show nothing, and the game
    // would run unseen.
    chooseVideoDrivers();
    skipComposeTable();
    reportStartupMark("video starting");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const bool userChose = std::getenv("SDL_VIDEODRIVER") != nullptr;
        error =
            userChose ? std::string("cannot start SDL video: ") + SDL_GetError() : whyNoDisplay();
        return false;
    }
    sdlStarted = true;
    reportStartupMark("video started");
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
    // No text is typed into the game; this also keeps input methods out of the way.
    SDL_StopTextInput();
    return true;
}

bool SdlBackend::openDisplay(int width, int height, std::string& error) {
    if (window == nullptr) {
        error = "no window to show the picture in";
        return false;
    }
    presenter.setScaling(options.scaling);
    if (!presenter.open(window, width, height, error)) {
        return false;
    }
    // After the renderer, which may have re-created the window. Without a window manager SDL
    // gives the new window the input focus itself.
    SDL_RaiseWindow(window);
    return true;
}

void SdlBackend::destroyWindow() {
    // Hiding is enough for the player; the window itself goes with the backend.
    if (window != nullptr) {
        SDL_HideWindow(window);
    }
}

bool SdlBackend::hasFocus() const {
    const Uint32 flags = window != nullptr ? SDL_GetWindowFlags(window) : 0;
    return (flags & SDL_WINDOW_INPUT_FOCUS) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
}

void SdlBackend::toggleFullScreen() {
    shape.toggleFullScreen(window);
}

SystemEvent SdlBackend::windowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        if (closeReported) {
            return SystemEvent::Other;
        }
        closeReported = true;
        return SystemEvent::CloseRequested;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        if (hasFocus()) {
            everActivated = true;
            pause.setFocused(true);
            return SystemEvent::Activated;
        }
        return SystemEvent::Other;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // While no frames run, the last picture is placed for the new size at once.
        presenter.presentAgain();
        return SystemEvent::Other;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        presenter.markExposed();
        presenter.presentAgain();
        // Showing a window activates it. Without a window manager no focus event may ever
        // come, so the first showing counts; after that only real focus does.
        if (!everActivated || hasFocus()) {
            everActivated = true;
            pause.setFocused(true);
            return SystemEvent::Activated;
        }
        return SystemEvent::Other;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        pause.setFocused(false);
        return SystemEvent::Deactivated;
    default:
        return SystemEvent::Other;
    }
}

SystemEvent SdlBackend::playerCommand(PlayerCommand command) {
    switch (command) {
    case PlayerCommand::EscapeReleased:
        return SystemEvent::EscapeReleased;
    case PlayerCommand::TogglePause:
        pause.togglePause();
        return pause.changed() ? reportActivity() : SystemEvent::Other;
    case PlayerCommand::ToggleMute:
        if (options.toggleMute) {
            options.toggleMute();
        }
        return SystemEvent::Other;
    case PlayerCommand::None:
        return SystemEvent::Other;
    }
    return SystemEvent::Other;
}

void SdlBackend::deviceEvent(const SDL_Event& e) {
    // Controllers come as joysticks too; these two events cover every device.
    if (e.type == SDL_JOYDEVICEADDED) {
        devices.deviceAdded(e.jdevice.which);
    } else if (e.type == SDL_JOYDEVICEREMOVED) {
        devices.deviceRemoved(e.jdevice.which);
    }
}

void SdlBackend::present(const uint16_t* pixels, int pitchPixels) {
    presenter.present(pixels, pitchPixels);
    // The devices start once the first frame is shown, so it does not wait for them. One that
    // cannot be brought up leaves the keyboard, as an unplugged one would.
    if (!devicesTried) {
        devicesTried = true;
        devices.start(options.padMappingFile);
    }
}

SystemEvent SdlBackend::reportActivity() {
    presenter.setCard(pause.card());
    return pause.report() ? SystemEvent::Activated : SystemEvent::Deactivated;
}

bool SdlBackend::nextEvent(SystemEvent& event) {
    // Focus and pause come and go in any order; the shell hears whenever frames stop or resume,
    // in the pass of the event that made them (a pause that ends with its scene has none).
    if (pause.changed()) {
        event = reportActivity();
        return true;
    }
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) {
        return false;
    }
    event = playerCommand(commandOf(e));
    switch (e.type) {
    case SDL_QUIT:
        // SDL follows the last window's close with a quit; the shell hears of it once.
        if (!closeReported) {
            closeReported = true;
            event = SystemEvent::CloseRequested;
        }
        break;
    case SDL_WINDOWEVENT:
        event = windowEvent(e.window);
        if (event == SystemEvent::Activated || event == SystemEvent::Deactivated) {
            event = reportActivity();
        }
        break;
    case SDL_KEYDOWN:
        if (e.key.repeat == 0 &&
            (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
            (e.key.keysym.mod & KMOD_ALT) != 0) {
            toggleFullScreen();
        }
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        deviceEvent(e);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        presenter.markLost();
        break;
    default:
        break;
    }
    return true;
}

} // namespace

std::unique_ptr<Backend> createSdlBackend(const SdlOptions& options) {
    return std::make_unique<SdlBackend>(options);
}
