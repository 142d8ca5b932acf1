#include "platform/sdl/sdl_window.h"

#include "app/constants.h"
#include "platform/core/scaling.h"
#include "platform/sdl/sdl_icon.h"

namespace {

// Assumed for the window's first, hidden placement: a title bar and thin edges. Generous, so a
// window that fits with it fits with the real one.
constexpr WindowFrame GuessedFrame{32, 4, 4, 4};
constexpr int DefaultMaxScale = 2;
// The picture stays legible, scaled down, in a window this small.
constexpr int MinimumWidth = ScreenWidth / 2;
constexpr int MinimumHeight = ScreenHeight / 2;

PictureRect usableArea(int display) {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 && SDL_GetDisplayBounds(display, &r) != 0) {
        r = SDL_Rect{0, 0, ScreenWidth * DefaultMaxScale, ScreenHeight * DefaultMaxScale};
    }
    return PictureRect{r.x, r.y, r.w, r.h};
}

// A window manager frames the window a few milliseconds after it is shown (4 ms under openbox);
// with none, nothing is ever put around it. Start-up waits briefly; leaving full screen is the
// player's own act and waits longer, as a busy window manager takes its time to frame a window
// it has just shown borderless.
constexpr Uint64 FrameWaitMilliseconds = 50;
constexpr Uint64 UnfullscreenFrameWaitMilliseconds = 500;

bool frameKnown(SDL_Window* window, WindowFrame& f) {
    return SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) == 0 &&
           (f.top | f.left | f.bottom | f.right) != 0;
}

// The frame the window manager put around the window once it tells, else none. The events pumped
// meanwhile stay queued for the game.
WindowFrame awaitFrame(SDL_Window* window, Uint64 waitMilliseconds) {
    WindowFrame f{0, 0, 0, 0};
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        SDL_PumpEvents();
        if (frameKnown(window, f)) {
            return f;
        }
        if (SDL_GetTicks64() - start >= waitMilliseconds) {
            return WindowFrame{0, 0, 0, 0};
        }
        SDL_Delay(1);
    }
}

PictureRect defaultGeometry(int scale, const PictureRect& usable, const WindowFrame& frame) {
    const int s =
        scale > 0 ? scale : windowScale(ScreenWidth, ScreenHeight, usable, frame, DefaultMaxScale);
    return placeWindow(ScreenWidth * s, ScreenHeight * s, usable, frame);
}

} // namespace

SdlWindowHandle SdlWindowShape::create(const char* title, bool full, int scale,
                                       std::string& error) {
    askedScale = scale;
    fullScreen = full;
    const PictureRect place = defaultGeometry(scale, usableArea(0), GuessedFrame);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SdlWindowHandle owned(SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags));
    SDL_Window* window = owned.get();
    if (window == nullptr) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, MinimumWidth, MinimumHeight);
    // Before it is shown, so the window manager has the icon from the start.
    showWindowIcon(window);
    // Shown, the window gets its frame, which decides whether the guessed size was right.
    SDL_ShowWindow(window);
    if (!fullScreen) {
        fitWindowed(window, FrameWaitMilliseconds);
    }
    return owned;
}

void SdlWindowShape::fitWindowed(SDL_Window* window, uint64_t frameWaitMilliseconds) {
    const PictureRect want =
        defaultGeometry(askedScale, usableArea(SDL_GetWindowDisplayIndex(window)),
                        awaitFrame(window, frameWaitMilliseconds));
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    if (w != want.w || h != want.h) {
        SDL_SetWindowSize(window, want.w, want.h);
    }
    if (x != want.x || y != want.y) {
        SDL_SetWindowPosition(window, want.x, want.y);
    }
}

void SdlWindowShape::toggleFullScreen(SDL_Window* window) {
    if (window == nullptr) {
        return;
    }
    if (!fullScreen) {
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        remembered = true;
        fullScreen = SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
        return;
    }
    if (SDL_SetWindowFullscreen(window, 0) != 0) {
        return;
    }
    fullScreen = false;
    if (!remembered) {
        // Started full screen: the size it would have opened with.
        fitWindowed(window, UnfullscreenFrameWaitMilliseconds);
        return;
    }
    SDL_SetWindowSize(window, windowed.w, windowed.h);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
}
