// Joystick 0 or the keyboard, read through SDL, turned into the five buttons.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/input.h"

// One read of the joystick: positions as raw values 0..65535 (centre about 32768), bit i of
// buttons set while SDL's button i is down.
struct JoystickReading {
    int32_t x;
    int32_t y;
    uint32_t buttons;
};

// The joystick when it answered (non-null), else the keyboard, indexed by SDL_Scancode; the two
// are never combined.
InputFrame sampleFromDevices(const JoystickReading* joystick, const uint8_t* keyState);

// SDL's joystick device 0, kept open while it is plugged in.
class SdlJoystick {
  public:
    SdlJoystick() = default;
    SdlJoystick(const SdlJoystick&) = delete;
    SdlJoystick& operator=(const SdlJoystick&) = delete;
    ~SdlJoystick() { close(); }

    // Opens device 0 if none is open and one is there.
    void open();
    void close();
    void onDeviceAdded() { open(); }
    void onDeviceRemoved(SDL_JoystickID instance);
    bool isOpen() const { return joystick != nullptr; }
    // False when no joystick is open or it no longer answers.
    bool read(JoystickReading& reading) const;

  private:
    SDL_Joystick* joystick = nullptr;
};

// One sample from the joystick if it answers, else from the keyboard's current state.
void sampleSdlInput(const SdlJoystick& joystick, InputFrame& frame);
