// The SDL window and the picture shown in it: the GameWindow and Presenter of a real run.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/backend.h"
#include "platform/sdl/sdl_options.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window.h"

class SdlScreen final : public GameWindow, public Presenter {
  public:
    explicit SdlScreen(SdlOptions options);
    ~SdlScreen() override { shutDown(); }
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    bool openWindow(std::string& error) override;
    void destroyWindow() override;
    void hideCursor() override { SDL_ShowCursor(SDL_DISABLE); }
    // Activation arrives as an event once the window is shown.
    bool startsActive() const override { return false; }

    bool openDisplay(int width, int height, std::string& error) override;
    void closeDisplay() override;
    void restoreDisplay() override { shown.restore(); }
    void present(const uint16_t* pixels, int pitchPixels) override;

    // Called once, after the first picture has been shown.
    void whenFirstShown(std::function<void()> call) { firstShown = std::move(call); }
    // The window goes, then SDL itself.
    void shutDown();

    // For the window's messages.
    SdlPresenter& presenter() { return shown; }
    bool hasFocus() const;
    void toggleFullScreen() { shape.toggleFullScreen(window.get()); }

  private:
    SdlOptions options;
    bool sdlStarted = false;
    SdlWindowHandle window; // before the presenter, so its renderer goes first
    SdlPresenter shown;
    SdlWindowShape shape;
    std::function<void()> firstShown;
};
