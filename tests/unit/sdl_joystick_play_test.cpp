// A joystick drives the real SDL backend through the title, the grid and the first frames of a
// stage: an SDL virtual joystick, a window of the invisible dummy driver, and the whole shell.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "app/game_run.h"
#include "app/scene.h"
#include "app/shell.h"
#include "game/game_scene.h"
#include "platform/sdl/sdl_backend.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"
#include "whole_run_support.h"

namespace {

constexpr Sint16 StickLow = -32768; // left or up
constexpr Sint16 StickCentre = 0;
constexpr Sint16 StickHigh = 32767; // right or down
constexpr int VirtualButtons = 6;
// The frame after which the run is closed; stage 1 starts in frame 7 and plays from frame 62.
constexpr uint64_t LastFrame = 70;
// Passes of the main loop with the window inactive before the run is given up.
constexpr int InactivePassLimit = 10000;

// The real backend's clock replaced by a virtual one, as in a headless run, so that the frames
// run back to back; everything else (window, events, device) is SDL's.
class VirtualClock final : public SystemClock {
  public:
    uint32_t milliseconds() override { return clock; }
    void idleUntil(uint32_t deadline) override {
        if (static_cast<int32_t>(deadline - clock) > 0) {
            clock = deadline;
        }
        // A window that never becomes active would keep the loop idling forever.
        if (appActive == 0 && ++inactivePasses == InactivePassLimit) {
            neverActive = framesRun == 0;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }

    bool neverActive = false;

  private:
    uint32_t clock = 0;
    int inactivePasses = 0;
};

// What the stick and buttons do from a frame on: the state each frame samples.
struct StickStep {
    uint64_t fromFrame;
    Sint16 x;
    Sint16 y;
    int button; // the one button held, or -1
};

// Fire leaves the title (frame 2), the stick moves the cursor right (frame 4), the third button
// starts stage 1 (frame 6), then Fire is held with the stick up through Ready into play.
constexpr StickStep Plan[] = {
    {0, StickCentre, StickCentre, -1}, {2, StickCentre, StickCentre, 0},
    {3, StickCentre, StickCentre, -1}, {4, StickHigh, StickCentre, -1},
    {5, StickCentre, StickCentre, -1}, {6, StickCentre, StickCentre, 2},
    {7, StickCentre, StickLow, 0},
};

// Per frame, the scene that ran and what the joystick should have changed in it.
struct FrameFacts {
    const char* scene = "none";
    int16_t cursor = -1;
    int16_t stage = -1;
    int16_t state = -1;
    int16_t playerY = -1;
    int16_t shotCount = -1;
};

class JoystickDriver final : public FrameObserver {
  public:
    JoystickDriver(bool plugInAfterFirstFrame, SDL_JoystickType type)
        : plugLate(plugInAfterFirstFrame), type(type) {}
    ~JoystickDriver() override { closeHandle(); }

    // The test's own handle on the device; closed before SDL shuts down.
    void closeHandle() {
        if (stick != nullptr) {
            SDL_JoystickClose(stick);
            stick = nullptr;
        }
    }

    // A device with two axes and six buttons, as device 0: a game controller to SDL (its axes
    // and first buttons are the left stick and A, B, X, Y) or a plain stick read raw.
    bool plugIn() {
        const int index = SDL_JoystickAttachVirtual(type, 2, VirtualButtons, 0);
        if (index < 0) {
            error = std::string("SDL_JoystickAttachVirtual: ") + SDL_GetError();
            return false;
        }
        stick = SDL_JoystickOpen(index);
        if (stick == nullptr) {
            error = std::string("SDL_JoystickOpen: ") + SDL_GetError();
            return false;
        }
        applyPlan(0);
        return true;
    }

    void frameRan(uint64_t frame, const Scene* scene) override {
        if (frame < FramesKept) {
            record(facts[frame], scene);
        }
        if (plugLate && frame == 0 && !plugIn()) {
            quit();
            return;
        }
        if (frame == LastFrame) {
            quit();
            return;
        }
        // Takes effect when the loop pumps SDL's events before the next frame.
        applyPlan(frame + 1);
    }

    static constexpr uint64_t FramesKept = LastFrame + 1;
    FrameFacts facts[FramesKept];
    std::string error;

  private:
    static void record(FrameFacts& f, const Scene* scene) {
        if (scene == titleScene) {
            f.scene = "title";
        } else if (scene == selectScene) {
            f.scene = "select";
            f.cursor = selectScene->cursor;
        } else if (scene == gameScene) {
            f.scene = "game";
            f.stage = gameScene->stage;
            f.state = gameScene->state;
            f.playerY = gameScene->playerY;
            f.shotCount = gameScene->shotCount;
        } else {
            f.scene = "other";
        }
    }

    void applyPlan(uint64_t frame) {
        if (stick == nullptr) {
            return;
        }
        const StickStep* step = &Plan[0];
        for (const StickStep& s : Plan) {
            if (s.fromFrame <= frame) {
                step = &s;
            }
        }
        SDL_JoystickSetVirtualAxis(stick, 0, step->x);
        SDL_JoystickSetVirtualAxis(stick, 1, step->y);
        for (int b = 0; b < VirtualButtons; ++b) {
            SDL_JoystickSetVirtualButton(stick, b, b == step->button ? SDL_PRESSED : SDL_RELEASED);
        }
    }

    // The system's quit, as when the session ends: the loop closes the window and stops.
    static void quit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }

    bool plugLate;
    SDL_JoystickType type;
    SDL_Joystick* stick = nullptr;
};

// The invisible driver, asked for by name as a user would; the old setting comes back after.
class DummyVideoDriver {
  public:
    DummyVideoDriver() {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        hadOld = old != nullptr;
        if (hadOld) {
            oldValue = old;
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    ~DummyVideoDriver() {
        if (hadOld) {
            setenv("SDL_VIDEODRIVER", oldValue.c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    }
    DummyVideoDriver(const DummyVideoDriver&) = delete;
    DummyVideoDriver& operator=(const DummyVideoDriver&) = delete;

  private:
    bool hadOld = false;
    std::string oldValue;
};

struct PlugCase {
    const char* name;
    bool plugInAfterFirstFrame; // hot-plugged: the backend hears of it as SDL_JOYDEVICEADDED
    SDL_JoystickType type;
};

void PrintTo(const PlugCase& c, std::ostream* out) {
    *out << c.name;
}

class SdlJoystickPlayTest : public ::testing::TestWithParam<PlugCase> {};

TEST_P(SdlJoystickPlayTest, StickAndButtonsDriveTheGridAndThePlay) {
    const PlugCase& c = GetParam();
    wholerun::RunDirectory dir(std::string("joystick-") + c.name);
    DummyVideoDriver driver;
    auto joystickDriver = std::make_unique<JoystickDriver>(c.plugInAfterFirstFrame, c.type);
    if (!c.plugInAfterFirstFrame) {
        // Plugged in before start: the backend finds it once the first frame is shown.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_TRUE(joystickDriver->plugIn()) << joystickDriver->error;
    }

    // The backend shuts SDL down when it goes, virtual joystick included.
    std::unique_ptr<Backend> backend = createSdlBackend(SdlOptions{true, 1});
    VirtualClock clock;
    Platform platform = backend->services();
    platform.clock = &clock;
    RunRequest request;
    request.hasSeed = true;
    request.seed = 5;
    request.observers.push_back(joystickDriver.get());
    const int exitCode = runGame(platform, request);
    joystickDriver->closeHandle();
    const bool neverActive = clock.neverActive;
    backend.reset();

    ASSERT_TRUE(joystickDriver->error.empty()) << joystickDriver->error;
    ASSERT_FALSE(neverActive) << "the dummy driver's window never became active: no frame ran";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(framesRun, LastFrame + 1) << "the quit should end the run before another frame";

    const FrameFacts* f = joystickDriver->facts;
    // Fire in frame 2 leaves the title; the third button in frame 6 leaves the grid.
    for (uint64_t frame = 0; frame <= LastFrame; ++frame) {
        const char* expected = frame <= 2 ? "title" : frame <= 6 ? "select" : "game";
        ASSERT_STREQ(f[frame].scene, expected) << "frame " << frame;
    }
    EXPECT_EQ(f[3].cursor, 0);
    EXPECT_EQ(f[4].cursor, 1) << "the stick pushed right did not move the cursor";
    EXPECT_EQ(f[6].cursor, 1) << "the cursor moved once only";
    EXPECT_EQ(f[7].stage, 1);
    // Ready lasts 56 frames (7 to 61): the ship neither moves nor fires.
    EXPECT_EQ(f[61].state, Ready);
    EXPECT_EQ(f[61].playerY, f[7].playerY);
    EXPECT_EQ(f[61].shotCount, 0);
    // In play the stick held up lifts the ship every frame, and the held button fires.
    for (uint64_t frame = 62; frame <= LastFrame; ++frame) {
        EXPECT_EQ(f[frame].state, Play) << "frame " << frame;
        EXPECT_LT(f[frame].playerY, f[frame - 1].playerY) << "frame " << frame;
    }
    EXPECT_GT(f[LastFrame].shotCount, 0) << "the held button fired nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Plugged, SdlJoystickPlayTest,
    ::testing::Values(PlugCase{"BeforeStart", false, SDL_JOYSTICK_TYPE_GAMECONTROLLER},
                      PlugCase{"DuringTheTitle", true, SDL_JOYSTICK_TYPE_GAMECONTROLLER},
                      PlugCase{"RawStickBeforeStart", false, SDL_JOYSTICK_TYPE_UNKNOWN},
                      PlugCase{"RawStickDuringTheTitle", true, SDL_JOYSTICK_TYPE_UNKNOWN}),
    [](const ::testing::TestParamInfo<PlugCase>& info) { return std::string(info.param.name); });

} // namespace
