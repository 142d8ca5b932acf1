/*
 * Reads the keyboard, the game controllers and one raw joystick through SDL and reduces each to an
 * InputFrame of 0 or 1 per button. Asking and judging are kept apart: readPad and readJoystick
 * query SDL and fill plain structs, while padButtons, joystickButtons and keyboardButtons work on
 * the values they are given. SdlDevices holds the open devices; start must succeed before
 * deviceAdded opens anything, and sample merges what is open with the keyboard. Pause, mute and
 * Escape take another way, from single SDL events through commandOf.
 */
#include "platform/sdl/sdl_input.h"

#include "platform/sdl/sdl_pad_mappings.h"

namespace {

// The raw stick must be pushed almost to the end of its travel.
constexpr int32_t LowThreshold = 1000;
// Seen from SDL's centre the two limits are not symmetric: left and up need an axis below -31768,
// right and down one above 27232.
constexpr int32_t HighThreshold = 60000;
// SDL centres its axes on 0; the raw travel is 0..65535.
constexpr int32_t RawCentre = 32768;
// SDL's buttons 0..3; higher buttons do not fire.
constexpr uint32_t FireButtons = 0xF;

// Each move has its keypad key and its arrow; scancodes name places on the keyboard, so the
// keypad works whatever the state of NumLock.
struct MoveKeys {
    Button button;
    SDL_Scancode keypad;
    SDL_Scancode arrow;
};
constexpr MoveKeys Moves[] = {
    {Left, SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},
    {Right, SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},
    {Up, SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},
    {Down, SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},
};
// Fire keys by their place. Enter is not one: Alt+Enter switches full screen.
constexpr SDL_Scancode FirePlaces[] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_SPACE,
                                       SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
constexpr SDL_GameControllerButton FaceButtons[] = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y};

int32_t flag(bool down) {
    return down ? 1 : 0;
}

// A layout may lack a labelled key, and SDL then reports SDL_SCANCODE_UNKNOWN. The range test must
// come before the array access, so such a key reads as not held.
bool held(const uint8_t* keyState, SDL_Scancode key) {
    return key > SDL_SCANCODE_UNKNOWN && key < SDL_NUM_SCANCODES && keyState[key] != 0;
}

// Maps -32768 to 0 and 32767 to 65535. SDL answers 0 for an axis the stick does not have, which
// becomes 32768, the centre, and so presses nothing.
int32_t rawPosition(SDL_Joystick* stick, int axis) {
    return static_cast<int32_t>(SDL_JoystickGetAxis(stick, axis)) + RawCentre;
}

PadReading readPad(SDL_GameController* pad) {
    auto button = [pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    PadReading reading{};
    reading.stickX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    reading.stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    reading.padLeft = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    reading.padRight = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    reading.padUp = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    reading.padDown = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    for (SDL_GameControllerButton b : FaceButtons) {
        reading.face = reading.face || button(b);
    }
    return reading;
}

JoystickReading readJoystick(SDL_Joystick* stick) {
    JoystickReading reading{};
    reading.x = rawPosition(stick, 0);
    reading.y = rawPosition(stick, 1);
    const int buttonCount = SDL_JoystickNumButtons(stick);
    // The mask has 32 bits, and shifting 1u by 32 or more is undefined, so buttons from 32 on are
    // left out.
    for (int b = 0; b < buttonCount && b < 32; ++b) {
        if (SDL_JoystickGetButton(stick, b) != 0) {
            reading.buttons |= 1u << b;
        }
    }
    reading.hat = SDL_JoystickNumHats(stick) > 0 ? SDL_JoystickGetHat(stick, 0) : SDL_HAT_CENTERED;
    return reading;
}

PlayerCommand keyCommand(const SDL_KeyboardEvent& key, bool down) {
    // A held key sends repeated key-down events; without this test, holding P would switch the
    // pause on and off again and again.
    if (key.repeat != 0) {
        return PlayerCommand::None;
    }
    // Escape counts when it is let go, so its key-down falls through the switch below and yields
    // None.
    if (!down) {
        return key.keysym.scancode == SDL_SCANCODE_ESCAPE ? PlayerCommand::EscapeReleased
                                                          : PlayerCommand::None;
    }
    // The letters by their labels: that is what a player reads on the key.
    switch (key.keysym.sym) {
    case SDLK_p:
    case SDLK_PAUSE:
        return PlayerCommand::TogglePause;
    case SDLK_m:
        return PlayerCommand::ToggleMute;
    default:
        return PlayerCommand::None;
    }
}

} // namespace

// On a German layout the key labelled Z lies where a US keyboard has Y, so z becomes
// SDL_SCANCODE_Y. keyboardButtons then fires on that key as well as on the fixed places.
LabelledKeys currentLabelledKeys() {
    return LabelledKeys{SDL_GetScancodeFromKey(SDLK_z), SDL_GetScancodeFromKey(SDLK_x)};
}

InputFrame keyboardButtons(const uint8_t* keyState, const LabelledKeys& labelled) {
    InputFrame frame{};
    for (const MoveKeys& move : Moves) {
        frame.down[move.button] = flag(held(keyState, move.keypad) || held(keyState, move.arrow));
    }
    bool fire = held(keyState, labelled.z) || held(keyState, labelled.x);
    for (SDL_Scancode key : FirePlaces) {
        fire = fire || held(keyState, key);
    }
    frame.down[Fire] = flag(fire);
    return frame;
}

// Stick and hat are joined by OR, direction by direction. A diagonal hat value has two bits set
// and so holds two buttons; stick left with hat right holds both Left and Right.
InputFrame joystickButtons(const JoystickReading& reading) {
    InputFrame frame{};
    frame.down[Left] = flag(reading.x < LowThreshold || (reading.hat & SDL_HAT_LEFT) != 0);
    frame.down[Right] = flag(reading.x > HighThreshold || (reading.hat & SDL_HAT_RIGHT) != 0);
    frame.down[Up] = flag(reading.y < LowThreshold || (reading.hat & SDL_HAT_UP) != 0);
    frame.down[Down] = flag(reading.y > HighThreshold || (reading.hat & SDL_HAT_DOWN) != 0);
    // Button 4 alone gives 0x10, and 0x10 & 0xF is 0: no fire. Button 3 gives 0x8 and fires.
    frame.down[Fire] = flag((reading.buttons & FireButtons) != 0);
    return frame;
}

InputFrame padButtons(const PadReading& reading) {
    // The raw joystick's thresholds moved onto SDL's centred range.
    const int32_t x = static_cast<int32_t>(reading.stickX) + RawCentre;
    const int32_t y = static_cast<int32_t>(reading.stickY) + RawCentre;
    InputFrame frame{};
    frame.down[Left] = flag(x < LowThreshold || reading.padLeft);
    frame.down[Right] = flag(x > HighThreshold || reading.padRight);
    frame.down[Up] = flag(y < LowThreshold || reading.padUp);
    frame.down[Down] = flag(y > HighThreshold || reading.padDown);
    frame.down[Fire] = flag(reading.face);
    return frame;
}

void combineButtons(InputFrame& into, const InputFrame& from) {
    for (int b = 0; b < ButtonCount; ++b) {
        into.down[b] = flag(into.down[b] != 0 || from.down[b] != 0);
    }
}

// Start acts on its press, like P, and Back on its release, like Escape; the opposite edge of
// either gives None, so one push yields one command.
PlayerCommand commandOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        return keyCommand(event.key, true);
    case SDL_KEYUP:
        return keyCommand(event.key, false);
    case SDL_CONTROLLERBUTTONDOWN:
        return event.cbutton.button == SDL_CONTROLLER_BUTTON_START ? PlayerCommand::TogglePause
                                                                   : PlayerCommand::None;
    case SDL_CONTROLLERBUTTONUP:
        return event.cbutton.button == SDL_CONTROLLER_BUTTON_BACK ? PlayerCommand::EscapeReleased
                                                                  : PlayerCommand::None;
    default:
        return PlayerCommand::None;
    }
}

SdlDevices::SdlDevices() = default;

SdlDevices::~SdlDevices() {
    stop();
}

bool SdlDevices::start(const std::string& mappingFile) {
    if (running) {
        return true;
    }
    // The devices are read as devices, as the game always read them, not only while SDL thinks
    // the window has the keyboard's focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        return false;
    }
    // Must be set before the loop below, because deviceAdded does nothing while running is false.
    running = true;
    // The mappings have to be in place before devices are opened: SDL_IsGameController goes by
    // them, and a pad known only from these files would otherwise be taken for a raw joystick.
    addPadMappingFiles(mappingFile);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        deviceAdded(i);
    }
    return true;
}

// The handles are closed while the subsystem still runs, since SDL must not be asked to close a
// device after quitting. A second call, such as the destructor's after an explicit stop, finds
// nothing left to do.
void SdlDevices::stop() {
    for (Pad& pad : pads) {
        pad.reset();
    }
    joystick.reset();
    if (running) {
        running = false;
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

// Compares instance ids, which stay with a device as long as it is connected, whereas device
// indexes shift as others come and go.
bool SdlDevices::isOpen(SDL_JoystickID instance) const {
    for (const Pad& pad : pads) {
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.get())) == instance) {
            return true;
        }
    }
    return joystick && SDL_JoystickInstanceID(joystick.get()) == instance;
}

void SdlDevices::deviceAdded(int deviceIndex) {
    // SDL may also announce by event a device that start has already opened; the isOpen test keeps
    // it from taking a second slot.
    if (!running || isOpen(SDL_JoystickGetDeviceInstanceID(deviceIndex))) {
        return;
    }
    if (SDL_IsGameController(deviceIndex) == SDL_FALSE) {
        // The index is not passed on: the search starts from the first device again, and a stick
        // that is already open keeps its place.
        openRawJoystick();
        return;
    }
    // Takes the first free slot. With all MaxPads slots in use the new pad is ignored, and if the
    // open fails the slot stays empty for a later one.
    for (Pad& pad : pads) {
        if (!pad) {
            pad.reset(SDL_GameControllerOpen(deviceIndex));
            return;
        }
    }
}

void SdlDevices::openRawJoystick() {
    // The first joystick that is not a game controller, as the game always read joystick 0.
    if (joystick) {
        return;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) == SDL_FALSE) {
            joystick.reset(SDL_JoystickOpen(i));
            return;
        }
    }
}

void SdlDevices::deviceRemoved(SDL_JoystickID instance) {
    for (Pad& pad : pads) {
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.get())) == instance) {
            pad.reset();
        }
    }
    if (joystick && SDL_JoystickInstanceID(joystick.get()) == instance) {
        joystick.reset();
        openRawJoystick(); // another stick, if any, takes its place
    }
}

int SdlDevices::padCount() const {
    int count = 0;
    for (const Pad& pad : pads) {
        count += pad ? 1 : 0;
    }
    return count;
}

// The keyboard's result replaces the old contents of frame, and the devices are then merged in, so
// nothing carries over from the previous sample. SDL's key state changes only when events are
// pumped, so that has to happen between samples. Without a successful start there are no devices
// and the keyboard works alone.
void SdlDevices::sample(InputFrame& frame) const {
    frame = keyboardButtons(SDL_GetKeyboardState(nullptr), currentLabelledKeys());
    for (const Pad& pad : pads) {
        if (pad && SDL_GameControllerGetAttached(pad.get()) == SDL_TRUE) {
            combineButtons(frame, padButtons(readPad(pad.get())));
        }
    }
    // A stick unplugged since the last event reads as nothing.
    if (joystick && SDL_JoystickGetAttached(joystick.get()) == SDL_TRUE) {
        combineButtons(frame, joystickButtons(readJoystick(joystick.get())));
    }
}
