// Record, then replay: a run played on a device (here a scripted stand-in for keyboard and
// window) and recorded with --record must replay from the recording with the identical trace.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/game_run.h"
#include "app/recorder.h"
#include "app/script.h"
#include "app/trace.h"
#include "platform/core/headless_backend.h"
#include "whole_run_support.h"

namespace {

using namespace wholerun;

// A player at the keyboard, as the shell sees one: buttons sampled each frame, Escape releases
// arriving as window events between frames, and the window closed when the player stops. The
// clock is virtual and starts away from 0, so an unseeded run takes a seed of its own from it.
class PlayedDevice final : public HeadlessBackend {
  public:
    PlayedDevice(const InputScript& play, uint32_t clockStart)
        : HeadlessBackend(clockStart), player(play) {}

    bool nextEvent(SystemEvent& event) override {
        ScriptItemKind kind{};
        if (player.takeMessage(kind)) {
            event = kind == ScriptItemKind::Escape ? SystemEvent::EscapeReleased
                                                   : SystemEvent::CloseRequested;
            return true;
        }
        if (!player.hasFrame() && !closed) {
            closed = true;
            event = SystemEvent::CloseRequested;
            return true;
        }
        return false;
    }
    void sample(InputFrame& frame) override { player.sample(frame); }

  private:
    ScriptPlayer player;
    bool closed = false;
};

// The title watched through two flights (its shuffles draw from the clock-seeded generator),
// stage 1 played and left with Escape in Play, stage 0 cleared (the same moves that clear it in
// the whole-run table), the tally finished with Fire, and Escape on the grid to quit.
const char* const Play = R"(- x100
F
- x3
R
-
F
- x56
RF x40
UF x20
DF x7
F x30
esc
- x5
L
-
F
F x67
DF x10
F x648
- x44
F
-
F
-
F
-
F
-
F
- x3
esc
)";

constexpr uint32_t ClockAtStart = 48271;

} // namespace

TEST(RecordReplay, ReplayOfARecordingGivesTheIdenticalTrace) {
    RunDirectory directory("record-replay");

    InputScript play;
    std::string error;
    ASSERT_TRUE(parseScript(Play, "play", play, error)) << error;
    PlayedDevice device(play, ClockAtStart);
    Recorder recorder;
    ASSERT_TRUE(recorder.open("recording.txt", error)) << error;
    TraceWriter trace;
    ASSERT_TRUE(trace.open("played.jsonl", error)) << error;
    RunRequest request; // no script: the device is the input, as with a real keyboard
    request.recorder = &recorder;
    request.trace = &trace;
    ASSERT_EQ(runGame(device.services(), request), 0);

    const std::string played = readFile("played.jsonl");
    const std::string recording = readFile("recording.txt");
    // The run is worth replaying only if it went everywhere it was meant to.
    std::set<std::string> scenes;
    size_t gameToSelect = 0;
    std::string previous;
    for (const std::string& line : splitLines(played)) {
        const size_t at = line.find("\"scene\":\"") + 9;
        const std::string scene = line.substr(at, line.find('"', at) - at);
        scenes.insert(scene);
        gameToSelect += previous == "game" && scene == "select" ? 1 : 0;
        previous = scene;
    }
    EXPECT_EQ(scenes, (std::set<std::string>{"title", "select", "game", "result"}));
    EXPECT_EQ(gameToSelect, 1u) << "the stage left with Escape";
    EXPECT_EQ(previous, "select") << "the run ends on the grid";
    EXPECT_EQ(recording.rfind("seed " + std::to_string(ClockAtStart) + "\n", 0), 0u) << recording;
    ASSERT_GT(recording.size(), 4u);
    EXPECT_EQ(recording.substr(recording.size() - 4), "esc\n") << recording;

    // The recording played back headless from the same start (no pref.dat yet), and recorded
    // again on the way.
    ASSERT_TRUE(fs::remove("pref.dat"));
    Recorder again;
    ASSERT_TRUE(again.open("recording-again.txt", error)) << error;
    RunRequest replayRequest;
    replayRequest.recorder = &again;
    const RunResult replay = runHeadless(recording, replayRequest, "replayed.jsonl");
    EXPECT_EQ(replay.exitCode, 0);
    ASSERT_FALSE(played.empty());
    // Byte for byte; on a difference, name the first frame that differs.
    if (replay.traceBytes != played) {
        const std::vector<std::string> a = splitLines(played);
        size_t frame = 0;
        while (frame < a.size() && frame < replay.trace.size() && a[frame] == replay.trace[frame]) {
            ++frame;
        }
        ADD_FAILURE() << "traces differ from frame " << frame << " (" << a.size() << " played, "
                      << replay.trace.size()
                      << " replayed)\n  played:   " << (frame < a.size() ? a[frame] : "<end>")
                      << "\n  replayed: "
                      << (frame < replay.trace.size() ? replay.trace[frame] : "<end>");
    }
    EXPECT_EQ(readFile("recording-again.txt"), recording);
}
