#include "platform/sdl_input.h"

namespace {

// The stick must be pushed almost to the end of its travel.
constexpr int32_t LowThreshold = 1000;
constexpr int32_t HighThreshold = 60000;
// SDL's buttons 0..3; higher buttons do not fire.
constexpr uint32_t FireButtons = 0xF;

bool keyDown(const uint8_t* keyState, SDL_Scancode primary, SDL_Scancode arrow) {
    return keyState[primary] != 0 || keyState[arrow] != 0;
}

int32_t rawPosition(SDL_Joystick* joystick, int axis) {
    // SDL centres its axes on 0; the thresholds are on the unsigned travel 0..65535.
    return static_cast<int32_t>(SDL_JoystickGetAxis(joystick, axis)) + 32768;
}

} // namespace

InputFrame sampleFromDevices(const JoystickReading* joystick, const uint8_t* keyState) {
    InputFrame frame{};
    if (joystick != nullptr) {
        frame.down[Left] = joystick->x < LowThreshold ? 1 : 0;
        frame.down[Right] = joystick->x > HighThreshold ? 1 : 0;
        frame.down[Up] = joystick->y < LowThreshold ? 1 : 0;
        frame.down[Down] = joystick->y > HighThreshold ? 1 : 0;
        frame.down[Fire] = (joystick->buttons & FireButtons) != 0 ? 1 : 0;
        return frame;
    }
    // Scancodes name physical keys, so the keypad works whatever the state of NumLock; the
    // arrows stand in for the keypad on keyboards that have none.
    frame.down[Left] = keyDown(keyState, SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT) ? 1 : 0;
    frame.down[Right] = keyDown(keyState, SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT) ? 1 : 0;
    frame.down[Up] = keyDown(keyState, SDL_SCANCODE_KP_8, SDL_SCANCODE_UP) ? 1 : 0;
    frame.down[Down] = keyDown(keyState, SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN) ? 1 : 0;
    frame.down[Fire] = keyState[SDL_SCANCODE_Z] != 0 ? 1 : 0;
    return frame;
}

void SdlJoystick::open() {
    if (joystick != nullptr || SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || SDL_NumJoysticks() < 1) {
        return;
    }
    joystick = SDL_JoystickOpen(0);
}

void SdlJoystick::close() {
    if (joystick != nullptr) {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
}

void SdlJoystick::onDeviceRemoved(SDL_JoystickID instance) {
    if (joystick != nullptr && SDL_JoystickInstanceID(joystick) == instance) {
        close();
        // Whatever stick is left becomes device 0.
        open();
    }
}

bool SdlJoystick::read(JoystickReading& reading) const {
    if (joystick == nullptr || SDL_JoystickGetAttached(joystick) == SDL_FALSE) {
        return false;
    }
    reading.x = rawPosition(joystick, 0);
    reading.y = rawPosition(joystick, 1);
    reading.buttons = 0;
    const int buttonCount = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < buttonCount && b < 32; ++b) {
        if (SDL_JoystickGetButton(joystick, b) != 0) {
            reading.buttons |= 1u << b;
        }
    }
    return true;
}

void sampleSdlInput(const SdlJoystick& joystick, InputFrame& frame) {
    JoystickReading reading{};
    const bool answered = joystick.read(reading);
    frame = sampleFromDevices(answered ? &reading : nullptr, SDL_GetKeyboardState(nullptr));
}
