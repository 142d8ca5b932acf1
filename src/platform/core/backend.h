// What the game needs from the system around it, as a few small services: a window, a way to
// show the back buffer, the window's messages, the millisecond clock, and the player's device.
// A platform implements each (SDL2, none at all for headless runs); a test fakes only the ones it
// touches. The shell is handed them once, in a Platform, and gives each user what it needs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/input.h"

// The window the game runs in.
class GameWindow {
  public:
    virtual ~GameWindow() = default;
    virtual bool openWindow(std::string& error) = 0;
    // The window goes away; the shell then posts its quit message.
    virtual void destroyWindow() = 0;
    virtual void hideCursor() = 0;
    // Whether the window starts out active (a headless run always is).
    virtual bool startsActive() const = 0;
};

// Shows the back buffer.
class Presenter {
  public:
    virtual ~Presenter() = default;
    virtual bool openDisplay(int width, int height, std::string& error) = 0;
    virtual void closeDisplay() = 0;
    // Re-creates whatever the display lost while it was taken away.
    virtual void restoreDisplay() = 0;
    virtual void present(const uint16_t* pixels, int pitchPixels) = 0;
};

enum class SystemEvent {
    EscapeReleased, // the Escape key went up
    CloseRequested, // the system closes the window (close button, SIGINT, SIGTERM)
    Activated,      // shown with input focus
    Deactivated,    // focus lost or minimised
    Other,          // anything else; handled by doing nothing
};

// The window's messages.
class EventSource {
  public:
    virtual ~EventSource() = default;
    // At most one waiting event; never blocks.
    virtual bool nextEvent(SystemEvent& event) = 0;
    // Whether the scene now running may be paused by the player; a pause ends with its scene.
    virtual void setPausable(bool) {}
};

// Time, for pacing the frames and for the seed of an unseeded run.
class SystemClock {
  public:
    virtual ~SystemClock() = default;
    // Milliseconds since some fixed point, wrapping at 2^32.
    virtual uint32_t milliseconds() = 0;
    // Returns at or shortly before the clock reads deadline (a virtual clock jumps there).
    virtual void idleUntil(uint32_t deadline) = 0;
};

// The services of one platform; none may be null when the shell runs. InputSource (the
// joystick, or the keyboard when no joystick answers) is in platform/core/input.h.
struct Platform {
    GameWindow* window = nullptr;
    Presenter* presenter = nullptr;
    EventSource* events = nullptr;
    SystemClock* clock = nullptr;
    InputSource* input = nullptr;
};

// Owns a platform's services for as long as the program runs.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual Platform services() = 0;
    // The system ended the run under the game (its display went away): the run went through its
    // normal exit, but not as the player meant it, so it ends with exit code 3.
    virtual bool cutShort() const { return false; }
};
