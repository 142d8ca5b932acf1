// The SDL window's messages and the player's devices: the EventSource and InputSource of a real
// run. Escape, the pause and the mute keys, Alt+Enter, focus, and devices coming and going.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/pause_state.h"
#include "platform/sdl/sdl_input.h"

class SdlScreen;

class SdlEvents final : public EventSource, public InputSource {
  public:
    SdlEvents(SdlScreen& screen, std::function<void()> toggleMute)
        : screen(screen), toggleMute(std::move(toggleMute)) {}

    bool nextEvent(SystemEvent& event) override;
    void setPausable(bool pausable) override { pause.setPausable(pausable); }
    void sample(InputFrame& frame) override { devices.sample(frame); }

    // The devices start once the first frame is shown, so it does not wait for them. One that
    // cannot be brought up leaves the keyboard, as an unplugged one would.
    void startDevices(const std::string& padMappingFile) { devices.start(padMappingFile); }
    void stopDevices() { devices.stop(); }

  private:
    SystemEvent windowEvent(const SDL_WindowEvent& e);
    SystemEvent playerCommand(PlayerCommand command);
    // Activated or Deactivated as frames now run or not, with the card to match.
    SystemEvent reportActivity();
    void deviceEvent(const SDL_Event& e);

    SdlScreen& screen;
    std::function<void()> toggleMute;
    SdlDevices devices;
    PauseState pause;
    bool everActivated = false;
    bool closeReported = false;
    bool lossReported = false;
};
