// The joystick and keyboard mapping: thresholds, buttons, keys, and which device wins.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "platform/sdl_input.h"

namespace {

using KeyState = std::array<uint8_t, SDL_NUM_SCANCODES>;

KeyState keysDown(std::initializer_list<SDL_Scancode> keys) {
    KeyState state{};
    for (SDL_Scancode key : keys) {
        state[key] = 1;
    }
    return state;
}

// Buttons as a bit set in Button order, for compact expectations.
unsigned bitsOf(const InputFrame& frame) {
    unsigned bits = 0;
    for (int b = 0; b < ButtonCount; ++b) {
        bits |= frame.down[b] != 0 ? 1u << b : 0u;
    }
    return bits;
}

constexpr unsigned L = 1u << Left;
constexpr unsigned R = 1u << Right;
constexpr unsigned U = 1u << Up;
constexpr unsigned D = 1u << Down;
constexpr unsigned F = 1u << Fire;

TEST(SdlKeyboardTest, KeypadZAndArrowsMapToTheFiveButtons) {
    struct Case {
        std::initializer_list<SDL_Scancode> keys;
        unsigned expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{SDL_SCANCODE_KP_4}, L},
        {{SDL_SCANCODE_KP_6}, R},
        {{SDL_SCANCODE_KP_8}, U},
        {{SDL_SCANCODE_KP_2}, D},
        {{SDL_SCANCODE_Z}, F},
        {{SDL_SCANCODE_LEFT}, L},
        {{SDL_SCANCODE_RIGHT}, R},
        {{SDL_SCANCODE_UP}, U},
        {{SDL_SCANCODE_DOWN}, D},
        // Opposite directions can both be down on a keyboard.
        {{SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, L | R | U | D},
        {{SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT, SDL_SCANCODE_Z}, L | F},
        // Keys of the keypad that mean nothing, the other letters, Enter and Escape do nothing.
        {{SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_1, SDL_SCANCODE_X, SDL_SCANCODE_SPACE,
          SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_LALT, SDL_SCANCODE_NUMLOCKCLEAR},
         0},
    };
    for (const Case& c : cases) {
        const KeyState keys = keysDown(c.keys);
        EXPECT_EQ(bitsOf(sampleFromDevices(nullptr, keys.data())), c.expected)
            << "case with " << c.keys.size() << " keys, expected " << c.expected;
    }
}

TEST(SdlKeyboardTest, AnsweringJoystickMasksEveryKey) {
    const KeyState keys = keysDown({SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_8,
                                    SDL_SCANCODE_KP_2, SDL_SCANCODE_Z, SDL_SCANCODE_LEFT,
                                    SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN});
    const JoystickReading centred{32768, 32768, 0};
    EXPECT_EQ(bitsOf(sampleFromDevices(&centred, keys.data())), 0u);
    const JoystickReading leftFire{0, 32768, 1};
    EXPECT_EQ(bitsOf(sampleFromDevices(&leftFire, keys.data())), L | F);
}

// A virtual stick stands in for joystick device 0.
class SdlJoystickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Nothing has focus in a test; without this SDL drops the stick's movements.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        if (SDL_NumJoysticks() != 0) {
            GTEST_SKIP() << "a real joystick is plugged in; it would be device 0";
        }
        deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
        ASSERT_EQ(deviceIndex, 0) << SDL_GetError();
        handle = SDL_JoystickOpen(deviceIndex);
        ASSERT_NE(handle, nullptr) << SDL_GetError();
        stick.open();
        ASSERT_TRUE(stick.isOpen());
    }

    void TearDown() override {
        stick.close();
        if (handle != nullptr) {
            SDL_JoystickClose(handle);
        }
        if (deviceIndex >= 0) {
            SDL_JoystickDetachVirtual(deviceIndex);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Sets the stick to raw positions 0..65535 and buttons (bit i: SDL button i).
    void setStick(int32_t x, int32_t y, unsigned buttons) {
        SDL_JoystickSetVirtualAxis(handle, 0, static_cast<Sint16>(x - 32768));
        SDL_JoystickSetVirtualAxis(handle, 1, static_cast<Sint16>(y - 32768));
        for (int b = 0; b < 8; ++b) {
            SDL_JoystickSetVirtualButton(handle, b, (buttons >> b & 1u) != 0 ? 1 : 0);
        }
        SDL_JoystickUpdate();
    }

    unsigned sampleWith(const KeyState& keys) {
        JoystickReading reading{};
        const bool answered = stick.read(reading);
        return bitsOf(sampleFromDevices(answered ? &reading : nullptr, keys.data()));
    }

    int deviceIndex = -1;
    SDL_Joystick* handle = nullptr;
    SdlJoystick stick;
};

TEST_F(SdlJoystickTest, PositionsCountOnlyNearTheEndsOfTravel) {
    struct Case {
        int32_t x;
        int32_t y;
        unsigned expected;
    };
    const Case cases[] = {
        {32768, 32768, 0}, {999, 32768, L},   {1000, 32768, 0},  {60000, 32768, 0},
        {60001, 32768, R}, {0, 32768, L},     {65535, 32768, R}, {32768, 999, U},
        {32768, 1000, 0},  {32768, 60000, 0}, {32768, 60001, D}, {0, 65535, L | D},
        {65535, 0, R | U},
    };
    const KeyState noKeys{};
    for (const Case& c : cases) {
        setStick(c.x, c.y, 0);
        JoystickReading reading{};
        ASSERT_TRUE(stick.read(reading));
        EXPECT_EQ(reading.x, c.x);
        EXPECT_EQ(reading.y, c.y);
        EXPECT_EQ(sampleWith(noKeys), c.expected) << "x " << c.x << " y " << c.y;
    }
}

TEST_F(SdlJoystickTest, ButtonsOneToFourFireAndHigherOnesDoNot) {
    struct Case {
        unsigned buttons; // bit i: SDL button i, the player's button i + 1
        unsigned expected;
    };
    const Case cases[] = {
        {0x00, 0}, {0x01, F}, {0x02, F}, {0x04, F}, {0x08, F},
        {0x10, 0}, {0x20, 0}, {0xF0, 0}, {0x11, F}, {0xFF, F},
    };
    const KeyState noKeys{};
    for (const Case& c : cases) {
        setStick(32768, 32768, c.buttons);
        EXPECT_EQ(sampleWith(noKeys), c.expected) << "buttons 0x" << std::hex << c.buttons;
    }
}

TEST_F(SdlJoystickTest, StickMasksTheKeysUntilItIsUnplugged) {
    const KeyState keys = keysDown({SDL_SCANCODE_KP_6, SDL_SCANCODE_Z});
    setStick(999, 32768, 0);
    EXPECT_EQ(sampleWith(keys), L);

    // Unplugged: the next sample comes from the keyboard, before any event has been handled.
    ASSERT_EQ(SDL_JoystickDetachVirtual(deviceIndex), 0) << SDL_GetError();
    deviceIndex = -1;
    SDL_JoystickUpdate();
    EXPECT_EQ(sampleWith(keys), R | F);

    const SDL_JoystickID gone = SDL_JoystickInstanceID(handle);
    SDL_JoystickClose(handle);
    handle = nullptr;
    stick.onDeviceRemoved(gone);
    EXPECT_FALSE(stick.isOpen());

    // Plugged in again: it is opened and answers once more.
    deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
    ASSERT_EQ(deviceIndex, 0) << SDL_GetError();
    handle = SDL_JoystickOpen(deviceIndex);
    ASSERT_NE(handle, nullptr);
    stick.onDeviceAdded();
    ASSERT_TRUE(stick.isOpen());
    setStick(32768, 32768, 0x8);
    EXPECT_EQ(sampleWith(keys), F);
}

TEST_F(SdlJoystickTest, RemovalOfAnotherDeviceKeepsTheStick) {
    stick.onDeviceRemoved(SDL_JoystickInstanceID(handle) + 1000);
    EXPECT_TRUE(stick.isOpen());
    setStick(60001, 32768, 0);
    EXPECT_EQ(sampleWith(KeyState{}), R);
}

} // namespace
