// The SDL backend's events and device, on SDL's invisible driver (named, so it is allowed):
// which event means what to the shell, Alt+Enter, pause and mute, and a joystick plugged in
// while running.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.h"

namespace {

class SdlBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // OpenGL would need Mesa here; the software renderer shows the same events.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        SdlOptions options{true, 1};
        options.toggleMute = [this] { ++muteToggles; };
        backend = createSdlBackend(options);
        sdl = backend->services();
        std::string error;
        ASSERT_TRUE(sdl.window->openWindow(error)) << error;
        ASSERT_TRUE(sdl.presenter->openDisplay(640, 480, error)) << error;
        startEvents = drain();
    }

    void TearDown() override {
        backend.reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
    }

    std::vector<SystemEvent> drain() {
        std::vector<SystemEvent> events;
        SystemEvent event{};
        while (sdl.events->nextEvent(event)) {
            events.push_back(event);
        }
        return events;
    }

    // What the backend makes of one pushed event.
    SystemEvent eventFor(SDL_Event e) {
        drain();
        SDL_PushEvent(&e);
        SystemEvent event{};
        EXPECT_TRUE(sdl.events->nextEvent(event));
        SystemEvent extra{};
        EXPECT_FALSE(sdl.events->nextEvent(extra)) << "one event per call";
        return event;
    }

    static SDL_Event key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        e.key.keysym.mod = mod;
        return e;
    }

    static SDL_Event windowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        return e;
    }

    // What the first frame does: it is shown.
    void presentFrame() {
        static uint16_t picture[640 * 480] = {};
        sdl.presenter->present(picture, 640);
    }

    std::unique_ptr<Backend> backend;
    Platform sdl;                         // the backend's services
    std::vector<SystemEvent> startEvents; // what showing the window brought
    int muteToggles = 0;
};

TEST_F(SdlBackendTest, NoEventWaitingReturnsAtOnce) {
    SystemEvent event{};
    EXPECT_FALSE(sdl.events->nextEvent(event));
    EXPECT_FALSE(sdl.window->startsActive());
}

TEST_F(SdlBackendTest, OnlyTheReleaseOfEscapeIsEscape) {
    EXPECT_EQ(eventFor(key(SDL_KEYUP, SDL_SCANCODE_ESCAPE)), SystemEvent::EscapeReleased);
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE)), SystemEvent::Other);
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE, 1)), SystemEvent::Other);
    EXPECT_EQ(eventFor(key(SDL_KEYUP, SDL_SCANCODE_Z)), SystemEvent::Other);
    EXPECT_EQ(eventFor(key(SDL_KEYUP, SDL_SCANCODE_KP_4)), SystemEvent::Other);
}

TEST_F(SdlBackendTest, CloseAndQuitEndTheProgramOnce) {
    EXPECT_EQ(eventFor(windowEvent(SDL_WINDOWEVENT_CLOSE)), SystemEvent::CloseRequested);
    // SDL follows the close of the last window with a quit of its own.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(eventFor(quit), SystemEvent::Other);
}

TEST_F(SdlBackendTest, QuitFromASignalIsACloseRequest) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(eventFor(quit), SystemEvent::CloseRequested);
}

TEST_F(SdlBackendTest, ActivationFollowsShowingFocusAndMinimising) {
    // This driver hands out no focus, like an X server without a window manager might not:
    // showing the window activates it all the same.
    EXPECT_NE(std::find(startEvents.begin(), startEvents.end(), SystemEvent::Activated),
              startEvents.end());
    EXPECT_EQ(eventFor(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)), SystemEvent::Deactivated);
    EXPECT_EQ(eventFor(windowEvent(SDL_WINDOWEVENT_MINIMIZED)), SystemEvent::Deactivated);
    EXPECT_EQ(eventFor(windowEvent(SDL_WINDOWEVENT_HIDDEN)), SystemEvent::Deactivated);
    // Shown again but without the focus (this driver never gives it): not active.
    EXPECT_EQ(eventFor(windowEvent(SDL_WINDOWEVENT_SHOWN)), SystemEvent::Other);
    EXPECT_EQ(eventFor(windowEvent(SDL_WINDOWEVENT_MOVED)), SystemEvent::Other);
}

TEST_F(SdlBackendTest, AltEnterTogglesFullScreenAndIsNoOtherKey) {
    SDL_Window* window = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; window == nullptr && id < 64; ++id) {
        window = SDL_GetWindowFromID(id);
    }
    ASSERT_NE(window, nullptr);
    const auto fullScreen = [&] {
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    ASSERT_FALSE(fullScreen());
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT)), SystemEvent::Other);
    EXPECT_TRUE(fullScreen());
    // Holding the keys repeats the press; that must not toggle back.
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, 1)), SystemEvent::Other);
    EXPECT_TRUE(fullScreen());
    EXPECT_EQ(eventFor(key(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT)), SystemEvent::Other);
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RALT)), SystemEvent::Other);
    EXPECT_FALSE(fullScreen());
    // Enter alone does nothing.
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN)), SystemEvent::Other);
    EXPECT_FALSE(fullScreen());
}

TEST_F(SdlBackendTest, JoystickPluggedInWhileRunningTakesOverFromTheKeyboard) {
    if (SDL_NumJoysticks() != 0) {
        GTEST_SKIP() << "a real joystick is plugged in; it would be device 0";
    }
    // The devices wait for the first frame, so that it is shown sooner.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0u);
    presentFrame();
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    InputFrame frame{};
    sdl.input->sample(frame);
    EXPECT_EQ(frame.down[Right], 0);

    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_EQ(index, 0) << SDL_GetError();
    SDL_Joystick* handle = SDL_JoystickOpen(index);
    ASSERT_NE(handle, nullptr);
    drain(); // the backend hears of the new device and opens it
    SDL_JoystickSetVirtualAxis(handle, 0, 32767);
    SDL_JoystickSetVirtualButton(handle, 3, 1);
    // The device's state comes in with the events the main loop polls, no update of our own.
    drain();
    sdl.input->sample(frame);
    EXPECT_EQ(frame.down[Right], 1);
    EXPECT_EQ(frame.down[Left], 0);
    EXPECT_EQ(frame.down[Fire], 1);

    SDL_JoystickClose(handle);
    SDL_JoystickDetachVirtual(index);
    drain();
    sdl.input->sample(frame);
    EXPECT_EQ(frame.down[Right], 0);
    EXPECT_EQ(frame.down[Fire], 0);
}

static SDL_Event padButton(Uint32 type, SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

TEST_F(SdlBackendTest, PauseStopsTheFramesOnlyWherePausingIsAllowed) {
    constexpr auto Active = SystemEvent::Activated;
    constexpr auto Inactive = SystemEvent::Deactivated;
    constexpr auto Other = SystemEvent::Other;
    const SDL_Event p = key(SDL_KEYDOWN, SDL_SCANCODE_P);
    const SDL_Event pause = key(SDL_KEYDOWN, SDL_SCANCODE_PAUSE);
    const SDL_Event start = padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START);
    // Outside the game scene nothing is paused.
    EXPECT_EQ(eventFor(p), Other);
    EXPECT_EQ(eventFor(start), Other);

    sdl.events->setPausable(true);
    EXPECT_EQ(eventFor(p), Inactive);
    EXPECT_EQ(eventFor(key(SDL_KEYUP, SDL_SCANCODE_P)), Other);
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_P, KMOD_NONE, 1)), Other) << "held P";
    EXPECT_EQ(eventFor(p), Active);
    EXPECT_EQ(eventFor(pause), Inactive);
    EXPECT_EQ(eventFor(start), Active);
    EXPECT_EQ(eventFor(padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_START)), Other);
    EXPECT_EQ(eventFor(start), Inactive);
    // Escape still reaches the scene while paused.
    EXPECT_EQ(eventFor(key(SDL_KEYUP, SDL_SCANCODE_ESCAPE)), SystemEvent::EscapeReleased);
    // Leaving the scene ends the pause: frames run again without another event.
    sdl.events->setPausable(false);
    SystemEvent event{};
    ASSERT_TRUE(sdl.events->nextEvent(event));
    EXPECT_EQ(event, Active);
    EXPECT_FALSE(sdl.events->nextEvent(event));
    EXPECT_EQ(eventFor(p), Other);
}

TEST_F(SdlBackendTest, PauseAndFocusLossTogetherResumeOnlyWhenBothClear) {
    sdl.events->setPausable(true);
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_P)), SystemEvent::Deactivated);
    EXPECT_EQ(eventFor(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)), SystemEvent::Deactivated);
    // Unpaused but still without the focus: no frames yet.
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_P)), SystemEvent::Other);
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_P)), SystemEvent::Other);
}

TEST_F(SdlBackendTest, BackIsEscapeOnItsRelease) {
    EXPECT_EQ(eventFor(padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_BACK)),
              SystemEvent::Other);
    EXPECT_EQ(eventFor(padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_BACK)),
              SystemEvent::EscapeReleased);
    EXPECT_EQ(eventFor(padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A)),
              SystemEvent::Other);
}

TEST_F(SdlBackendTest, MTogglesTheSoundOncePerPress) {
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_M)), SystemEvent::Other);
    EXPECT_EQ(muteToggles, 1);
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_M, KMOD_NONE, 1)), SystemEvent::Other);
    EXPECT_EQ(eventFor(key(SDL_KEYUP, SDL_SCANCODE_M)), SystemEvent::Other);
    EXPECT_EQ(muteToggles, 1);
    EXPECT_EQ(eventFor(key(SDL_KEYDOWN, SDL_SCANCODE_M)), SystemEvent::Other);
    EXPECT_EQ(muteToggles, 2);
}

} // namespace
