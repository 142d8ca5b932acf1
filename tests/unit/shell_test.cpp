/*
 * Runs the shell's main loop against a scripted backend and three logging scenes, then compares
 * the exact order of what happened. Backend and scenes append to one shared log, so window
 * teardown, messages, idling, scene changes and frames appear in a single sequence. The fixture
 * queues scene A as pending with no current scene, which is why "enter A" comes from the first
 * pass's switch. Tests steer the loop from inside a frame, by activating scenes, quitting or
 * queueing further events.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/scene.h"
#include "app/shell.h"
#include "platform/core/display.h"
#include "platform/core/headless_backend.h"

namespace {

std::vector<std::string> calls;

// Events from a queue; the third idle pass brings the window back.
class FakeBackend final : public HeadlessBackend {
  public:
    void destroyWindow() override { calls.push_back("destroy"); }
    // An empty queue returns false without logging, so the log holds only messages really taken.
    bool nextEvent(SystemEvent& event) override {
        if (events.empty()) {
            return false;
        }
        event = events.front();
        events.pop_front();
        calls.push_back("event");
        return true;
    }
    void idleUntil(uint32_t) override {
        calls.push_back("idle");
        // Without this event a deactivated loop would idle forever, as nothing else in the test
        // refills the queue.
        if (++idles == 3) {
            events.push_back(SystemEvent::Activated);
        }
    }

    std::deque<SystemEvent> events;
    int idles = 0;
};

// Logs its lifecycle and runs a per-frame action.
class LoggingScene final : public Scene {
  public:
    explicit LoggingScene(std::string name) : name(std::move(name)) {}
    void enter() override { calls.push_back("enter " + name); }
    void leave() override { calls.push_back("leave " + name); }
    void frame() override {
        calls.push_back("frame " + name);
        if (onFrame) {
            // The action gets the zero-based number of this frame, since the count rises only
            // afterwards. Entering again does not reset it.
            onFrame(frames);
        }
        ++frames;
    }
    std::string name;
    int frames = 0;
    std::function<void(int)> onFrame;
};

struct LoopFixture : ::testing::Test {
    void SetUp() override {
        // The log and the shell's globals outlive a test, so each one starts by setting them
        // afresh.
        calls.clear();
        config.platform = backend.services();
        useShellConfig(&config);
        appActive = 1;
        currentScene = nullptr;
        pendingScene = &a;
    }
    void TearDown() override {
        // The config and scenes die with the fixture; clearing the pointers keeps the shell from
        // holding dangling ones.
        useShellConfig(nullptr);
        currentScene = nullptr;
        pendingScene = nullptr;
    }
    FakeBackend backend;
    ShellConfig config;
    LoggingScene a{"A"}, b{"B"}, c{"C"};
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(LoopFixture, SwitchesAtTheEndOfThePassAfterTheFrameAndTheLaterActivationWins) {
    a.onFrame = [&](int frame) {
        if (frame == 1) {
            // Both requests fall in one pass and the second replaces the first, so B is neither
            // entered nor left.
            b.activate();
            c.activate();
        }
    };
    c.onFrame = [&](int) { quitApplication(); };
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(calls,
              (Calls{"enter A", "frame A", "frame A", "leave A", "enter C", "frame C", "destroy"}));
}

TEST_F(LoopFixture, QuitCancelsASwitchAskedForInTheSamePass) {
    a.onFrame = [&](int) {
        b.activate();
        quitApplication();
    };
    runMainLoop();
    EXPECT_EQ(calls, (Calls{"enter A", "frame A", "destroy"}));
}

TEST_F(LoopFixture, ActivatingTheCurrentSceneRestartsIt) {
    a.onFrame = [&](int frame) {
        if (frame == 0) {
            a.activate();
        } else {
            // The restarted scene arrives here with frame number 1, because its count survived the
            // restart.
            quitApplication();
        }
    };
    runMainLoop();
    EXPECT_EQ(calls, (Calls{"enter A", "frame A", "leave A", "enter A", "frame A", "destroy"}));
}

TEST_F(LoopFixture, MessagesGoBeforeFramesOnePerPass) {
    backend.events = {SystemEvent::Other, SystemEvent::Other};
    a.onFrame = [&](int frame) {
        if (frame == 0) {
            backend.events.push_back(SystemEvent::Other);
        } else {
            // Closing is itself a message, so it costs one more "event" before "destroy".
            backend.events.push_back(SystemEvent::CloseRequested);
        }
    };
    runMainLoop();
    // The scene switch runs in the first pass although that pass took a message.
    EXPECT_EQ(calls, (Calls{"event", "enter A", "event", "frame A", "event", "frame A", "event",
                            "destroy"}));
}

TEST_F(LoopFixture, NoFrameRunsWhileTheWindowIsInactive) {
    backend.events = {SystemEvent::Deactivated};
    a.onFrame = [&](int) { quitApplication(); };
    runMainLoop();
    EXPECT_EQ(calls,
              (Calls{"event", "enter A", "idle", "idle", "idle", "event", "frame A", "destroy"}));
}

TEST_F(LoopFixture, EscapeGoesToTheCurrentSceneAndIsIgnoredBeforeTheFirstSwitch) {
    // The base scene quits on Escape.
    backend.events = {SystemEvent::EscapeReleased};
    // The first Escape was taken while no scene was current; this one reaches A and ends the run.
    a.onFrame = [&](int) { backend.events.push_back(SystemEvent::EscapeReleased); };
    runMainLoop();
    EXPECT_EQ(calls, (Calls{"event", "enter A", "frame A", "event", "destroy"}));
}

TEST_F(LoopFixture, EachPassTakesOneMessageOrRunsOneFrameAndIsFalseOnceQuitIsTaken) {
    backend.events = {SystemEvent::Other};
    a.onFrame = [&](int) { quitApplication(); };
    EXPECT_TRUE(runPass());
    EXPECT_EQ(calls, (Calls{"event", "enter A"}));
    // The pass that quits still returns true although the window is already destroyed; only the
    // next one takes the quit, and it logs nothing.
    EXPECT_TRUE(runPass());
    EXPECT_EQ(calls, (Calls{"event", "enter A", "frame A", "destroy"}));
    EXPECT_FALSE(runPass()) << "the quit posted by the window's going";
    EXPECT_EQ(calls.size(), 4u);
}
