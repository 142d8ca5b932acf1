// What the shell needs from the system around it: a window and its messages, a way to show the
// back buffer, the millisecond clock, and the player's device. One implementation talks to SDL2,
// the other runs with no window at all.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input.h"

enum class SystemEvent {
    EscapeReleased, // the Escape key went up
    CloseRequested, // the system closes the window (close button, SIGINT, SIGTERM)
    Activated,      // shown with input focus
    Deactivated,    // focus lost or minimised
    Other,          // anything else; handled by doing nothing
};

class SystemBackend : public InputSource {
  public:
    virtual bool openWindow(std::string& error) = 0;
    virtual bool openDisplay(int width, int height, std::string& error) = 0;
    virtual void closeDisplay() = 0;
    // The window goes away; the shell then posts its quit message.
    virtual void destroyWindow() = 0;
    virtual void hideCursor() = 0;

    // At most one waiting event; never blocks.
    virtual bool nextEvent(SystemEvent& event) = 0;
    // Whether the window starts out active (a headless run always is).
    virtual bool startsActive() const = 0;
    // Whether the scene now running may be paused by the player; a pause ends with its scene.
    virtual void setPausable(bool) {}

    // Re-creates whatever the display lost while it was taken away.
    virtual void restoreDisplay() = 0;
    virtual void present(const uint16_t* pixels, int pitchPixels) = 0;

    // Milliseconds since some fixed point, wrapping at 2^32.
    virtual uint32_t milliseconds() = 0;
    // Returns at or shortly before the clock reads deadline (a virtual clock jumps there).
    virtual void idleUntil(uint32_t deadline) = 0;

    // InputSource: the joystick, or the keyboard when no joystick answers.
    void sample(InputFrame& frame) override = 0;
};
