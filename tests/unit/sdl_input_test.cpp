// The player's devices: keys by place and by label, the raw joystick's thresholds and hat, a game
// controller's stick, D-pad and face buttons, everything combined, and hot-plug through SDL's
// virtual devices.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "platform/sdl/sdl_input.h"

namespace {

using KeyState = std::array<uint8_t, SDL_NUM_SCANCODES>;

// Builds a key snapshot in the form of SDL's keyboard state, one byte per scancode. It is returned
// by value, so a test keeps the array in a local while keyboardButtons reads it through data(). An
// empty list gives a keyboard with all keys up.
KeyState keysDown(std::initializer_list<SDL_Scancode> keys) {
    // The braces zero the array. Without them the keys not listed would hold indeterminate values
    // and could read as pressed.
    KeyState state{};
    for (SDL_Scancode key : keys) {
        state[key] = 1;
    }
    return state;
}

// Buttons as a bit set in Button order, for compact expectations.
unsigned bitsOf(const InputFrame& frame) {
    // Button b lands at bit b. With down = {1, 0, 0, 0, 7} bits 0 and 4 are set, giving 17.
    unsigned bits = 0;
    for (int b = 0; b < ButtonCount; ++b) {
        // Any nonzero flag counts as down, so a 1 and a 7 look alike in the result. A test that
        // cares about the stored value has to look at down itself.
        bits |= frame.down[b] != 0 ? 1u << b : 0u;
    }
    return bits;
}

// The masks shift by the same Button values that bitsOf uses as indices, so expectations stay
// right even if the buttons are reordered.
constexpr unsigned L = 1u << Left;
constexpr unsigned R = 1u << Right;
constexpr unsigned U = 1u << Up;
constexpr unsigned D = 1u << Down;
constexpr unsigned F = 1u << Fire;

// A US layout: every letter where its label is.
constexpr LabelledKeys UsLayout{SDL_SCANCODE_Z, SDL_SCANCODE_X};
// A German layout: the key labelled Z is where US keyboards have Y.
constexpr LabelledKeys GermanLayout{SDL_SCANCODE_Y, SDL_SCANCODE_X};
// A French layout: Z is where US keyboards have W.
constexpr LabelledKeys FrenchLayout{SDL_SCANCODE_W, SDL_SCANCODE_X};

TEST(SdlKeyboardTest, KeysMapToTheFiveButtons) {
    struct Case {
        // The list only points at its elements. They live as long as the local cases array because
        // it is brace-initialised in place; a Case copied out to outlive that array would be left
        // dangling.
        std::initializer_list<SDL_Scancode> keys;
        LabelledKeys layout;
        unsigned expected;
    };
    const Case cases[] = {
        {{}, UsLayout, 0},
        {{SDL_SCANCODE_KP_4}, UsLayout, L},
        {{SDL_SCANCODE_KP_6}, UsLayout, R},
        {{SDL_SCANCODE_KP_8}, UsLayout, U},
        {{SDL_SCANCODE_KP_2}, UsLayout, D},
        {{SDL_SCANCODE_LEFT}, UsLayout, L},
        {{SDL_SCANCODE_RIGHT}, UsLayout, R},
        {{SDL_SCANCODE_UP}, UsLayout, U},
        {{SDL_SCANCODE_DOWN}, UsLayout, D},
        // Every fire key alone.
        {{SDL_SCANCODE_Z}, UsLayout, F},
        {{SDL_SCANCODE_X}, UsLayout, F},
        {{SDL_SCANCODE_SPACE}, UsLayout, F},
        {{SDL_SCANCODE_LCTRL}, UsLayout, F},
        {{SDL_SCANCODE_RCTRL}, UsLayout, F},
        // The key labelled Z fires, and so does the key in Z's place.
        {{SDL_SCANCODE_Y}, GermanLayout, F},
        {{SDL_SCANCODE_Z}, GermanLayout, F},
        {{SDL_SCANCODE_W}, FrenchLayout, F},
        {{SDL_SCANCODE_Y}, UsLayout, 0},
        {{SDL_SCANCODE_W}, UsLayout, 0},
        // A layout without a key for the label: only the places count.
        {{SDL_SCANCODE_Z}, LabelledKeys{SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN}, F},
        // Opposite directions can both be down on a keyboard.
        {{SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN},
         UsLayout,
         L | R | U | D},
        {{SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT, SDL_SCANCODE_SPACE}, UsLayout, L | F},
        // Enter (Alt+Enter switches full screen), Alt, the other keypad keys, the pause and mute
        // keys, Escape and NumLock move nothing and fire nothing.
        {{SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT,
          SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_1, SDL_SCANCODE_P, SDL_SCANCODE_PAUSE, SDL_SCANCODE_M,
          SDL_SCANCODE_ESCAPE, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_LSHIFT},
         UsLayout,
         0},
    };
    for (const Case& c : cases) {
        const KeyState keys = keysDown(c.keys);
        // The first case has no keys, so the failure message checks the size before it
        // dereferences begin().
        EXPECT_EQ(bitsOf(keyboardButtons(keys.data(), c.layout)), c.expected)
            << "case with " << c.keys.size() << " keys, first "
            << SDL_GetScancodeName(c.keys.size() > 0 ? *c.keys.begin() : SDL_SCANCODE_UNKNOWN);
    }
}

// Raw axes run from 0 to 65535 with the centre at 32768, and both limits are strict: 999 is left
// but 1000 is not, 60001 is right but 60000 is not. The limits are not symmetric about the centre:
// left needs a travel of more than 31768, right one of more than 27232.
TEST(SdlJoystickReadingTest, PositionsCountNearTheEndsOfTravelAndTheHatMoves) {
    struct Case {
        JoystickReading reading;
        unsigned expected;
    };
    // The hat is a bit mask, so a diagonal such as SDL_HAT_RIGHTUP gives two directions. The last
    // case mixes all sources: x at 65535 gives right, the hat gives down, and of buttons 0x11 bit
    // 0 fires while bit 4 is ignored.
    const Case cases[] = {
        {{32768, 32768, 0, SDL_HAT_CENTERED}, 0},
        {{999, 32768, 0, SDL_HAT_CENTERED}, L},
        {{1000, 32768, 0, SDL_HAT_CENTERED}, 0},
        {{60000, 32768, 0, SDL_HAT_CENTERED}, 0},
        {{60001, 32768, 0, SDL_HAT_CENTERED}, R},
        {{32768, 999, 0, SDL_HAT_CENTERED}, U},
        {{32768, 1000, 0, SDL_HAT_CENTERED}, 0},
        {{32768, 60001, 0, SDL_HAT_CENTERED}, D},
        {{0, 65535, 0, SDL_HAT_CENTERED}, L | D},
        {{32768, 32768, 0, SDL_HAT_LEFT}, L},
        {{32768, 32768, 0, SDL_HAT_RIGHTUP}, R | U},
        {{32768, 32768, 0, SDL_HAT_LEFTDOWN}, L | D},
        // Buttons 1 to 4 fire, higher ones do not.
        {{32768, 32768, 0x01, SDL_HAT_CENTERED}, F},
        {{32768, 32768, 0x08, SDL_HAT_CENTERED}, F},
        {{32768, 32768, 0x10, SDL_HAT_CENTERED}, 0},
        {{32768, 32768, 0xF0, SDL_HAT_CENTERED}, 0},
        {{65535, 32768, 0x11, SDL_HAT_DOWN}, R | D | F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(joystickButtons(c.reading)), c.expected)
            << "x " << c.reading.x << " y " << c.reading.y << " buttons " << c.reading.buttons
            << " hat " << int(c.reading.hat);
    }
}

TEST(SdlPadReadingTest, StickThresholdsAreTheRawOnesOnSdlsRange) {
    // Raw 1000 and 60000 on 0..65535 are -31768 and 27232 on SDL's -32768..32767.
    struct Case {
        // The braces below list stick x, stick y, then the flags for left, right, up, down and
        // fire.
        PadReading reading;
        unsigned expected;
    };
    // Each limit is tested from both sides, so changing a strict comparison to an inclusive one
    // fails here. In the last case the stick is right while the D-pad is left: both stay set,
    // neither cancels the other.
    const Case cases[] = {
        {{0, 0, false, false, false, false, false}, 0},
        {{-31769, 0, false, false, false, false, false}, L},
        {{-31768, 0, false, false, false, false, false}, 0},
        {{27232, 0, false, false, false, false, false}, 0},
        {{27233, 0, false, false, false, false, false}, R},
        {{0, -31769, false, false, false, false, false}, U},
        {{0, -31768, false, false, false, false, false}, 0},
        {{0, 27232, false, false, false, false, false}, 0},
        {{0, 27233, false, false, false, false, false}, D},
        {{-32768, 32767, false, false, false, false, false}, L | D},
        {{0, 0, true, false, false, false, false}, L},
        {{0, 0, false, true, false, false, false}, R},
        {{0, 0, false, false, true, false, false}, U},
        {{0, 0, false, false, false, true, false}, D},
        {{0, 0, false, false, false, false, true}, F},
        // Stick and D-pad together.
        {{32767, 0, true, false, true, false, true}, L | R | U | F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(padButtons(c.reading)), c.expected)
            << "stick " << c.reading.stickX << "," << c.reading.stickY;
    }
}

TEST(SdlCombineTest, AButtonHeldAnywhereIsHeld) {
    InputFrame into{{1, 0, 0, 0, 0}};
    // The 7 stands for a flag that is nonzero but not 1; the merge has to bring it down to 1.
    combineButtons(into, InputFrame{{0, 0, 1, 0, 7}});
    EXPECT_EQ(bitsOf(into), L | U | F);
    // bitsOf treats every nonzero value the same, so the stored flags are checked directly here.
    for (int b = 0; b < ButtonCount; ++b) {
        EXPECT_EQ(into.down[b] == 0 || into.down[b] == 1, true) << "flags stay 0 or 1";
    }
    // Merging an empty frame must not release what is already held, which lets an idle device be
    // combined after a busy one.
    combineButtons(into, InputFrame{});
    EXPECT_EQ(bitsOf(into), L | U | F);
}

// Place (scancode) and label (sym) are passed separately so that a case can describe a layout
// where the two disagree. SDL_Event is a union: type must be a key event for the key member to be
// the one that applies. A repeat of 0 is a fresh press, 1 is the keyboard's auto-repeat.
SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

// The controller counterpart of keyEvent, for the two controller button types. Only the type and
// the button are filled in; the cases do not say which pad the event came from.
SDL_Event padEvent(Uint32 type, SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

// Escape and Back act on release, pause and mute on the press. A repeated P gives nothing, so
// holding the key toggles the pause once. Z and A give no command: the device tests read them as
// held buttons instead.
TEST(SdlCommandTest, KeysAndPadButtonsBeyondTheFive) {
    struct Case {
        const char* what;
        SDL_Event event;
        PlayerCommand expected;
    };
    const Case cases[] = {
        {"Escape up", keyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
         PlayerCommand::EscapeReleased},
        {"Escape down", keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
         PlayerCommand::None},
        {"P down", keyEvent(SDL_KEYDOWN, SDL_SCANCODE_P, SDLK_p), PlayerCommand::TogglePause},
        {"P up", keyEvent(SDL_KEYUP, SDL_SCANCODE_P, SDLK_p), PlayerCommand::None},
        {"P repeating", keyEvent(SDL_KEYDOWN, SDL_SCANCODE_P, SDLK_p, 1), PlayerCommand::None},
        // The label counts: on a layout with P elsewhere, the key in P's place is not P.
        {"P's place labelled L", keyEvent(SDL_KEYDOWN, SDL_SCANCODE_P, SDLK_l),
         PlayerCommand::None},
        {"Pause down", keyEvent(SDL_KEYDOWN, SDL_SCANCODE_PAUSE, SDLK_PAUSE),
         PlayerCommand::TogglePause},
        {"M down", keyEvent(SDL_KEYDOWN, SDL_SCANCODE_M, SDLK_m), PlayerCommand::ToggleMute},
        {"M up", keyEvent(SDL_KEYUP, SDL_SCANCODE_M, SDLK_m), PlayerCommand::None},
        {"Z down", keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_z), PlayerCommand::None},
        {"Start down", padEvent(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START),
         PlayerCommand::TogglePause},
        {"Start up", padEvent(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_START),
         PlayerCommand::None},
        {"Back up", padEvent(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_BACK),
         PlayerCommand::EscapeReleased},
        {"Back down", padEvent(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_BACK),
         PlayerCommand::None},
        {"A down", padEvent(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A),
         PlayerCommand::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandOf(c.event), c.expected) << c.what;
    }
}

// The devices as SDL presents them, through its virtual joysticks. The keyboard reads as all
// keys up: no window has the focus in a test.
class SdlDevicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The joystick subsystem has to be up before a virtual device can be attached.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // The tests count pads and rely on device indices, so a real device would upset both.
        if (SDL_NumJoysticks() != 0) {
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
            GTEST_SKIP() << "a real joystick is plugged in";
        }
        // Nothing is attached yet, so in these tests each device arrives through deviceAdded. The
        // scan at the start has its own test at the end.
        ASSERT_TRUE(devices.start()) << SDL_GetError();
    }

    void TearDown() override {
        // Walks all four slots, used or not; an unused one still has its null handle. The test's
        // handles and those of devices are closed before the virtual devices go and the subsystem
        // quits.
        for (Attached& a : attached) {
            if (a.handle != nullptr) {
                SDL_JoystickClose(a.handle);
            }
        }
        devices.stop();
        // Runs backwards because detaching a device moves the later ones down an index. Going
        // forwards with two devices, removing 0 would turn device 1 into 0 and the loop would end
        // without it.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            SDL_JoystickDetachVirtual(i);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // The test's own handle, used to move the virtual device, with the id that identifies it. The
    // instance id stays the same for as long as the device is attached, while its index can change
    // when another one goes.
    struct Attached {
        SDL_Joystick* handle = nullptr;
        SDL_JoystickID instance = -1;
    };

    // A controller (all of SDL's axes and buttons) or a plain stick with two axes, eight
    // buttons and a hat; the devices hear of it as the backend would pass it on.
    Attached attach(bool controller) {
        // With the game controller type SDL opens the device as a controller, and the axis and
        // button enumerators can serve directly as axis and button numbers. The plain stick has an
        // unknown type and is read raw.
        const int index =
            controller
                ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                            SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0)
                : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 1);
        EXPECT_GE(index, 0) << SDL_GetError();
        Attached a;
        a.handle = SDL_JoystickOpen(index);
        EXPECT_NE(a.handle, nullptr) << SDL_GetError();
        a.instance = SDL_JoystickInstanceID(a.handle);
        // An arrival is announced by device index, a removal by instance id, the same as in SDL's
        // own device events.
        devices.deviceAdded(index);
        // A slot is not reused after detach, so a test can attach at most four devices. The
        // hot-plug test uses all four.
        attached[attachedCount++] = a;
        return a;
    }

    // Finds the current index from the instance id, since earlier removals may have shifted it,
    // then reports the removal once the device is gone. The test's handle stays open until
    // TearDown.
    void detach(const Attached& a) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == a.instance) {
                SDL_JoystickDetachVirtual(i);
            }
        }
        devices.deviceRemoved(a.instance);
    }

    unsigned sampled() {
        // Values set on a virtual device reach its readable state only with this update; without
        // it sample would see the previous state.
        SDL_JoystickUpdate();
        InputFrame frame{};
        devices.sample(frame);
        return bitsOf(frame);
    }

    SdlDevices devices;
    Attached attached[4];
    int attachedCount = 0;
};

TEST_F(SdlDevicesTest, ControllerStickDpadAndFaceButtons) {
    const Attached pad = attach(true);
    ASSERT_EQ(devices.padCount(), 1);
    // A controller must not also be opened as a raw stick.
    EXPECT_FALSE(devices.hasJoystick());
    struct Case {
        Sint16 stickX;
        Sint16 stickY;
        std::initializer_list<SDL_GameControllerButton> buttons;
        unsigned expected;
    };
    const Case cases[] = {
        {0, 0, {}, 0},
        {-31769, 0, {}, L},
        {-31768, 0, {}, 0},
        {27233, 27233, {}, R | D},
        {27232, -31769, {}, U},
        {0, 0, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, L},
        {0, 0, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN}, R | D},
        {0, 0, {SDL_CONTROLLER_BUTTON_DPAD_UP}, U},
        {0, 0, {SDL_CONTROLLER_BUTTON_A}, F},
        {0, 0, {SDL_CONTROLLER_BUTTON_B}, F},
        {0, 0, {SDL_CONTROLLER_BUTTON_X}, F},
        {0, 0, {SDL_CONTROLLER_BUTTON_Y}, F},
        // Start, Back, shoulders and stick clicks are not the fire button.
        {0,
         0,
         {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
          SDL_CONTROLLER_BUTTON_LEFTSTICK},
         0},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, c.stickX);
        SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, c.stickY);
        // The virtual device keeps its state between cases, so every button is released before
        // this case's are pressed.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            SDL_JoystickSetVirtualButton(pad.handle, b, SDL_RELEASED);
        }
        for (SDL_GameControllerButton b : c.buttons) {
            SDL_JoystickSetVirtualButton(pad.handle, b, SDL_PRESSED);
        }
        EXPECT_EQ(sampled(), c.expected) << "stick " << c.stickX << "," << c.stickY << " with "
                                         << c.buttons.size() << " buttons";
    }
}

TEST_F(SdlDevicesTest, PlainStickIsReadRawWithItsHat) {
    const Attached stick = attach(false);
    EXPECT_TRUE(devices.hasJoystick());
    EXPECT_EQ(devices.padCount(), 0);
    // Adding 32768 turns SDL's range into the raw one: -31769 is raw 999, just past the left
    // limit.
    SDL_JoystickSetVirtualAxis(stick.handle, 0, 999 - 32768);
    EXPECT_EQ(sampled(), L);
    // Centres the axis so that the next result comes from the hat alone.
    SDL_JoystickSetVirtualAxis(stick.handle, 0, 0);
    SDL_JoystickSetVirtualHat(stick.handle, 0, SDL_HAT_RIGHTDOWN);
    EXPECT_EQ(sampled(), R | D);
    SDL_JoystickSetVirtualHat(stick.handle, 0, SDL_HAT_CENTERED);
    // SDL counts buttons from 0, so index 4 is the fifth button, bit 0x10 of a raw reading.
    SDL_JoystickSetVirtualButton(stick.handle, 4, SDL_PRESSED);
    EXPECT_EQ(sampled(), 0u) << "button 5 does not fire";
    SDL_JoystickSetVirtualButton(stick.handle, 3, SDL_PRESSED);
    EXPECT_EQ(sampled(), F);
}

TEST_F(SdlDevicesTest, EveryDeviceCountsAndComesAndGoesWithoutARestart) {
    const Attached stick = attach(false);
    const Attached first = attach(true);
    const Attached second = attach(true);
    EXPECT_EQ(devices.padCount(), 2);
    // Told twice of the same device (the start-up scan and its event): opened once.
    devices.deviceAdded(0);
    EXPECT_EQ(devices.padCount(), 2);

    SDL_JoystickSetVirtualButton(first.handle, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(second.handle, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    // Raw 60001 on the y axis, the first value that counts as down. Each device now supplies one
    // part: the first pad left, the stick down, the second pad fire.
    SDL_JoystickSetVirtualAxis(stick.handle, 1, 60001 - 32768);
    EXPECT_EQ(sampled(), L | D | F);

    // The pad goes while its D-pad is still held; its left must vanish with it and not stay stuck.
    detach(first);
    EXPECT_EQ(devices.padCount(), 1);
    EXPECT_EQ(sampled(), D | F);
    detach(stick);
    EXPECT_FALSE(devices.hasJoystick());
    EXPECT_EQ(sampled(), F);
    // A removal of a device it does not hold changes nothing.
    devices.deviceRemoved(stick.instance);
    EXPECT_EQ(devices.padCount(), 1);

    const Attached again = attach(true);
    EXPECT_EQ(devices.padCount(), 2);
    SDL_JoystickSetVirtualButton(again.handle, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
    // Fire still comes from the second pad, whose A has been held since before the removals.
    EXPECT_EQ(sampled(), U | F);
}

TEST_F(SdlDevicesTest, UnpluggedBeforeTheEventReadsAsNothing) {
    const Attached stick = attach(false);
    SDL_JoystickSetVirtualAxis(stick.handle, 0, -32768);
    EXPECT_EQ(sampled(), L);
    // Detaches directly, without the detach helper, because that would report the removal too.
    // Until the event arrives, devices still holds a stick whose last position was full left, and
    // it must read as nothing.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        SDL_JoystickDetachVirtual(i);
    }
    EXPECT_EQ(sampled(), 0u);
    devices.deviceRemoved(stick.instance);
    EXPECT_FALSE(devices.hasJoystick());
}

// Does not use the fixture, whose SetUp starts the devices before anything can be attached.
TEST(SdlDevicesStartTest, DevicesPresentAtTheStartAreOpened) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        GTEST_SKIP() << "a real joystick is plugged in";
    }
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0),
              0);
    // This stick has no hat, unlike the fixture's, and must be opened all the same.
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0), 0);
    {
        // The inner scope destroys devices before the virtual joysticks are detached and the
        // subsystem quits.
        SdlDevices devices;
        EXPECT_FALSE(devices.started());
        devices.deviceAdded(0); // before the start: nothing is opened
        EXPECT_EQ(devices.padCount(), 0);
        ASSERT_TRUE(devices.start());
        EXPECT_TRUE(devices.started());
        // The scan at the start must sort the two: one counts as a pad, the other as the raw
        // stick.
        EXPECT_EQ(devices.padCount(), 1);
        EXPECT_TRUE(devices.hasJoystick());
        devices.stop();
        EXPECT_EQ(devices.padCount(), 0);
        EXPECT_FALSE(devices.hasJoystick());
    }
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
        SDL_JoystickDetachVirtual(i);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace
