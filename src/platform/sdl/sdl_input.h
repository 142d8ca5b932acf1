// The player's devices read through SDL and turned into the five buttons: the keyboard, SDL's
// game controllers, and any other joystick read raw. Whatever is held on any of them counts.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/input.h"
#include "platform/sdl/sdl_handles.h"

// One read of a raw joystick: positions as raw values 0..65535 (centre about 32768), bit i of
// buttons set while SDL's button i is down, the first hat as SDL_HAT_* bits.
struct JoystickReading {
    int32_t x;
    int32_t y;
    uint32_t buttons;
    uint8_t hat;
};

// One read of a game controller in SDL's terms: the left stick (-32768..32767, y down), the
// D-pad, and whether any of A, B, X, Y is down.
struct PadReading {
    int16_t stickX;
    int16_t stickY;
    bool padLeft;
    bool padRight;
    bool padUp;
    bool padDown;
    bool face;
};

// The keys that carry these labels in the current layout, wherever they are.
struct LabelledKeys {
    SDL_Scancode z;
    SDL_Scancode x;
};

// The layout in force now (SDL follows layout changes as they happen).
LabelledKeys currentLabelledKeys();

// The keyboard, indexed by SDL_Scancode: keypad 4 6 8 2 or the arrows move; Z and X (by their
// place and by their labels), Space and either Ctrl fire.
InputFrame keyboardButtons(const uint8_t* keyState, const LabelledKeys& labelled);
InputFrame joystickButtons(const JoystickReading& reading);
InputFrame padButtons(const PadReading& reading);
// Every button held in either frame is held in into.
void combineButtons(InputFrame& into, const InputFrame& from);

// What a key or a controller's button means beyond the five buttons.
enum class PlayerCommand { None, EscapeReleased, TogglePause, ToggleMute };
PlayerCommand commandOf(const SDL_Event& event);

// Every game controller and the first other joystick, opened as they come and closed as they
// go. The subsystems start on demand, so the game's first frame does not wait for the devices.
class SdlDevices {
  public:
    static constexpr int MaxPads = 8;

    SdlDevices();
    SdlDevices(const SdlDevices&) = delete;
    SdlDevices& operator=(const SdlDevices&) = delete;
    ~SdlDevices();

    // Starts SDL's joystick and game-controller support, adds the mapping files (the game's,
    // then the player's), and opens every device present. False (and the keyboard alone) when
    // SDL cannot.
    bool start(const std::string& mappingFile = "gamecontrollerdb.txt");
    // Closes every device and stops the subsystems this started.
    void stop();
    bool started() const { return running; }

    // Hot-plug: SDL's device index of a new joystick, instance id of a removed one.
    void deviceAdded(int deviceIndex);
    void deviceRemoved(SDL_JoystickID instance);

    int padCount() const;
    bool hasJoystick() const { return joystick != nullptr; }

    // The keyboard, every controller and the joystick, combined.
    void sample(InputFrame& frame) const;

  private:
    using Pad = SdlPadHandle;
    using Joystick = SdlJoystickHandle;

    bool isOpen(SDL_JoystickID instance) const;
    void openRawJoystick();

    bool running = false;
    Pad pads[MaxPads];
    Joystick joystick;
};
