// The sound cues of whole runs, headless and in-process.
//
// Two kinds of check. First, cues at frames worked out from the game's rules (the same
// arithmetic as the whole-run trace tables: the first shot of stage 0 in frame 60, its first hit
// in 98, the tally's rows and so on). Second, for every frame of every run, the cues against what
// the frame's trace line says happened: a crash cue exactly when the state turned to Crash, a
// shot exactly when the fire cooldown restarted, as many hit cues as the chain grew by, a tally
// cue exactly when the tally's step moved on, and no cue at all in a frame where nothing did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/sound_log.h"
#include "platform/sound/sound_events.h"
#include "whole_run_support.h"

namespace {

using namespace wholerun;

// Every cue of the run, as the sound log would list it.
class CueRecorder final : public SoundListener {
  public:
    CueRecorder() { addSoundListener(this); }
    ~CueRecorder() override { removeSoundListener(this); }
    void soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) override {
        for (int i = 0; i < count; ++i) {
            byFrame[frame].push_back(soundName(cues[i]));
        }
    }
    std::map<uint64_t, std::vector<std::string>> byFrame;
};

// The value of "key":N or "key":"text" in a trace line; -1 or "" when absent.
long number(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 3));
}

std::string text(const std::string& line, const std::string& key) {
    const std::string head = "\"" + key + "\":\"";
    const size_t at = line.find(head);
    if (at == std::string::npos) {
        return "";
    }
    const size_t start = at + head.size();
    return line.substr(start, line.find('"', start) - start);
}

bool startsWith(const std::string& name, const std::string& prefix) {
    return name.rfind(prefix, 0) == 0;
}

// The cursor before this frame: where the grid last left it (it keeps its place between
// visits), 0 before the first.
long lastCursor(const std::vector<std::string>& trace, size_t frame) {
    for (size_t f = frame; f-- > 0;) {
        if (text(trace[f], "scene") == "select") {
            return number(trace[f], "cursor");
        }
    }
    return 0;
}

// What the trace says a frame must sound like, as the names of its cues in a fixed order (hit
// cues only counted: their kind and size are checked by the run totals).
std::vector<std::string> expectedCues(const std::vector<std::string>& trace, size_t frame) {
    const std::string& line = trace[frame];
    const std::string before = frame > 0 ? trace[frame - 1] : "";
    const std::string after = frame + 1 < trace.size() ? trace[frame + 1] : "";
    const std::string scene = text(line, "scene");
    const bool entered = text(before, "scene") != scene;
    std::vector<std::string> cues;
    if (scene == "title" || scene == "select" || scene == "result") {
        if (entered) {
            cues.push_back("music-menu");
        }
        if (scene == "select" && number(line, "cursor") != lastCursor(trace, frame)) {
            cues.push_back("cursor");
        }
        if (scene == "result") {
            const long step = number(line, "step");
            if (step != (entered ? 0 : number(before, "step"))) {
                cues.push_back("tally-" + std::to_string(step));
            }
            if (number(line, "newBest") == 1 && (entered || number(before, "newBest") == 0)) {
                cues.push_back("new-best");
            }
        }
        // Fire that leaves: the next frame belongs to another scene.
        if (!after.empty() && text(after, "scene") != scene) {
            cues.push_back("confirm");
        }
    } else if (scene == "game") {
        const std::string state = text(line, "state");
        const std::string was = entered ? "" : text(before, "state");
        if (entered) {
            cues.push_back("music-play");
            cues.push_back("ready");
        }
        if (state == "Ready" && number(line, "stateTimer") == 29) {
            cues.push_back("go");
        }
        if ((state == "Play" || was == "Play") && number(line, "fireCooldown") == 5) {
            cues.push_back("shot");
        }
        // Hits raise the chain and set its timer to 99 by the frame's end; a respawn in this
        // frame started the chain again from 0.
        const long combo = number(line, "combo");
        const long previous = was == "Crash" && state == "Play" ? 0 : number(before, "combo");
        if (!entered && number(line, "comboTimer") == 99) {
            for (long hit = previous + 1; hit <= combo; ++hit) {
                cues.push_back("hit");
                if (hit % 10 == 0) {
                    cues.push_back("combo-" + std::to_string(hit));
                }
            }
        }
        if (state == "Crash" && was == "Play") {
            cues.push_back("crash");
        }
        if (state == "Over" && was == "Crash") {
            cues.push_back("game-over");
        }
        if (state == "Clear" && was != "Clear") {
            cues.push_back("stage-clear");
        }
    }
    std::sort(cues.begin(), cues.end());
    return cues;
}

// The frame's cues in the same form: scoring hits as "hit"; spark hits and resisted hits, which
// the trace does not show as such, are left to the facts and totals.
std::vector<std::string> heardCues(const std::vector<std::string>& names) {
    std::vector<std::string> cues;
    for (const std::string& name : names) {
        if (startsWith(name, "split-") || startsWith(name, "burst-") ||
            startsWith(name, "vanish-")) {
            cues.push_back("hit");
        } else if (name != "spark-hit" && !startsWith(name, "resist-")) {
            cues.push_back(name);
        }
    }
    std::sort(cues.begin(), cues.end());
    return cues;
}

struct Cue {
    uint64_t frame;
    std::string name;
};

struct Total {
    std::string name;
    int least;
    int most;
};

struct SoundRun {
    const char* name;
    std::string script;
    std::vector<Cue> cues;     // each must be among its frame's cues
    std::vector<Total> totals; // cues of a name over the whole run
};

std::string scriptFile(const char* name) {
    return readFile(fs::path(RINGS_SOURCE_DIR) / "scripts" / "screenshots" / name);
}

// Stage 0 is one type-0 ring of size 4: one split of size 4, four of size 3, and sixteen size-2
// rings burst into sparks; 21 scoring hits.
const SoundRun soundRuns[] = {
    // Title Fire in frame 2, select Fire in frame 4, the stage from frame 5 (Ready 1 to 56, GO
    // from the banner's 29th frame, 5 + 28), the first shot in the first Play update (60) and its
    // hit in 98, the clear in 673; the tally from 730: the score lands in 762, the best combo in
    // 773, then each press (774, 776, 778, 780) lands a row, the new best shows with the total's
    // first count (779), and Fire in 782 goes back to select (783).
    {"ClearStageZeroAndTheTally",
     ClearStageZero + "- x44\nF\n-\nF\n-\nF\n-\nF\n-\nF\n- x2\n",
     {{0, "music-menu"},  {2, "confirm"},    {3, "music-menu"},    {4, "confirm"},
      {5, "music-play"},  {5, "ready"},      {33, "go"},           {60, "shot"},
      {66, "shot"},       {98, "split-4"},   {673, "stage-clear"}, {730, "music-menu"},
      {762, "tally-1"},   {773, "tally-2"},  {774, "tally-3"},     {776, "tally-4"},
      {778, "tally-5"},   {779, "new-best"}, {780, "tally-6"},     {782, "confirm"},
      {783, "music-menu"}},
     {{"split-4", 1, 1},
      {"split-3", 4, 4},
      {"burst-2", 16, 16},
      {"combo-10", 1, 1},
      {"crash", 0, 0},
      {"tally-1", 1, 1},
      {"tally-6", 1, 1},
      {"new-best", 1, 1}}},
    // The sparks of the bursts take all three ships (205, 505, 891), each a spark hit and a
    // crash; Over 56 updates after the last (947), then select (1004).
    {"FireFromTheStartLosesToTheSparks",
     ToStageZero + "F x999\n- x2\n",
     {{205, "spark-hit"},
      {205, "crash"},
      {505, "spark-hit"},
      {505, "crash"},
      {891, "spark-hit"},
      {891, "crash"},
      {947, "game-over"},
      {1004, "music-menu"}},
     {{"crash", 3, 3}, {"spark-hit", 3, 3}, {"game-over", 1, 1}, {"stage-clear", 0, 0}}},
    // Running into the ring: three crashes (177, 351, 525) with no spark, Over in 581.
    {"GameOverRunningIntoTheRing",
     ToStageZero + "R x633\n- x3\n",
     {{177, "crash"}, {351, "crash"}, {525, "crash"}, {581, "game-over"}, {638, "music-menu"}},
     {{"crash", 3, 3}, {"spark-hit", 0, 0}, {"shot", 0, 0}, {"split-4", 0, 0}}},
    // Right then Fire on the grid: a cursor tick in frame 3, stage 1 from frame 5; Escape takes
    // the attempt back to the grid (65), where the cursor stays put.
    {"CursorThenEscape",
     "seed 0\n- x2\nF\nR\nF\n- x60\nesc\n- x3\nesc\n- x5\n",
     {{3, "cursor"}, {4, "confirm"}, {5, "music-play"}, {65, "music-menu"}},
     {{"cursor", 1, 1}, {"confirm", 2, 2}}},
    // Pressing against the grid's edge moves nothing and makes no sound.
    {"CursorAtTheEdgeIsSilent",
     "seed 0\n- x2\nF\nL\n-\nU\n-\nLU\n- x3\n",
     {{0, "music-menu"}, {2, "confirm"}, {3, "music-menu"}},
     {{"cursor", 0, 0}}},
    // Stage 10 streams type-2 rings that vanish when hit; stage 8's type-4 ring splits down to
    // rings that shrug hits off. Each hit is one cue of its kind and size.
    {"VanishingRingsOfStageTen",
     "seed 0\n- x2\nF\nD\n-\nD\nF\n- x56\nF x300\n",
     {{7, "music-play"}},
     {{"vanish-2", 1, 150}, {"split-2", 0, 0}, {"burst-2", 0, 0}, {"resist-2", 0, 0}}},
    {"ResistingRingsOfStageEight",
     "seed 0\n- x2\nF\nD\n-\nR\n-\nR\n-\nR\nF\n- x56\nF x400\n",
     {{11, "music-play"}},
     {{"split-5", 1, 1}, {"split-4", 1, 5}, {"resist-2", 1, 400}, {"vanish-2", 0, 0}}},
    // The recorded clear of the first stage (stage 0) that the README's pictures use.
    {"RecordedClearOfTheFirstStage",
     scriptFile("clear-stage-1.txt"),
     {},
     {{"split-4", 1, 1},
      {"split-3", 4, 4},
      {"burst-2", 16, 16},
      {"stage-clear", 1, 1},
      {"crash", 0, 0},
      {"tally-6", 1, 1},
      {"new-best", 1, 1}}},
};

void PrintTo(const SoundRun& run, std::ostream* out) {
    *out << run.name;
}

class SoundRunTest : public ::testing::TestWithParam<SoundRun> {};

} // namespace

TEST_P(SoundRunTest, CuesMatchWhatHappened) {
    const SoundRun& run = GetParam();
    RunDirectory directory(run.name);
    CueRecorder heard;
    const RunResult result = runHeadless(run.script);
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_FALSE(result.trace.empty());
    for (const Cue& cue : run.cues) {
        const std::vector<std::string>& names = heard.byFrame[cue.frame];
        EXPECT_NE(std::find(names.begin(), names.end(), cue.name), names.end())
            << cue.name << " missing from frame " << cue.frame;
    }
    for (const Total& total : run.totals) {
        int count = 0;
        for (const auto& [frame, names] : heard.byFrame) {
            count += static_cast<int>(std::count(names.begin(), names.end(), total.name));
        }
        EXPECT_GE(count, total.least) << total.name;
        EXPECT_LE(count, total.most) << total.name;
    }
    for (const auto& [frame, names] : heard.byFrame) {
        ASSERT_LT(frame, result.trace.size()) << "a cue after the last frame";
    }
    for (size_t frame = 0; frame < result.trace.size(); ++frame) {
        EXPECT_EQ(heardCues(heard.byFrame[frame]), expectedCues(result.trace, frame))
            << "frame " << frame << ": " << result.trace[frame].substr(0, 400);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, SoundRunTest, ::testing::ValuesIn(soundRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// The log is one "FRAME NAME" line per cue in frame order, and keeping it changes no trace.
TEST(SoundLog, LinesInFrameOrderAndTheTraceUnchanged) {
    RunDirectory directory("sound-log");
    const std::string script = ToStageZero + "F x80\n";
    const RunResult plain = runHeadless(script, {}, "plain.jsonl");
    SoundLogWriter log;
    std::string error;
    ASSERT_TRUE(log.open("sound.log", error)) << error;
    addSoundListener(&log);
    const RunResult logged = runHeadless(script, {}, "logged.jsonl");
    removeSoundListener(&log);
    ASSERT_TRUE(log.close());
    EXPECT_EQ(plain.traceBytes, logged.traceBytes);
    // Title 0-2, select 3-4, Ready 5-59, then a shot every sixth frame from 60 while Fire is
    // held, up to the last frame (5 + 80 - 1 = 84).
    EXPECT_EQ(readFile("sound.log"), "0 music-menu\n2 confirm\n3 music-menu\n4 confirm\n"
                                     "5 music-play\n5 ready\n33 go\n60 shot\n66 shot\n72 shot\n"
                                     "78 shot\n84 shot\n");
}

// Cue names, and the queue: a frame's cues go out once, in order; beyond its room they drop.
TEST(SoundEvents, NamesAndTheQueue) {
    struct Case {
        SoundCue cue;
        const char* name;
    };
    const Case cases[] = {
        {{SoundEvent::Shot, 0}, "shot"},
        {{SoundEvent::Split, 4}, "split-4"},
        {{SoundEvent::Burst, 2}, "burst-2"},
        {{SoundEvent::Vanish, 3}, "vanish-3"},
        {{SoundEvent::Resist, 5}, "resist-5"},
        {{SoundEvent::SparkHit, 0}, "spark-hit"},
        {{SoundEvent::Crash, 0}, "crash"},
        {{SoundEvent::Ready, 0}, "ready"},
        {{SoundEvent::Go, 0}, "go"},
        {{SoundEvent::StageClear, 0}, "stage-clear"},
        {{SoundEvent::GameOver, 0}, "game-over"},
        {{SoundEvent::Combo, 20}, "combo-20"},
        {{SoundEvent::Cursor, 0}, "cursor"},
        {{SoundEvent::Confirm, 0}, "confirm"},
        {{SoundEvent::TallyRow, 6}, "tally-6"},
        {{SoundEvent::NewBest, 0}, "new-best"},
        {{SoundEvent::MenuMusic, 0}, "music-menu"},
        {{SoundEvent::PlayMusic, 0}, "music-play"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(soundName(c.cue), c.name);
    }

    clearSounds();
    CueRecorder heard;
    for (int i = 0; i < SoundQueueSize + 5; ++i) {
        raiseSound(SoundEvent::Split, static_cast<int16_t>(i % 5 + 1));
    }
    deliverSounds(7);
    deliverSounds(8);
    ASSERT_EQ(heard.byFrame[7].size(), static_cast<size_t>(SoundQueueSize));
    EXPECT_EQ(heard.byFrame[7][0], "split-1");
    EXPECT_EQ(heard.byFrame[7][4], "split-5");
    EXPECT_TRUE(heard.byFrame[8].empty());
}

// The mute key reaches each listener once, with the next frame; two presses cancel.
TEST(SoundEvents, MuteToggleGoesWithTheNextFrame) {
    class MuteCounter final : public SoundListener {
      public:
        void soundsOfFrame(uint64_t, const SoundCue*, int) override { ++frames; }
        void muteToggled() override { ++toggles; }
        int frames = 0;
        int toggles = 0;
    } counter;
    clearSounds();
    ASSERT_TRUE(addSoundListener(&counter));
    requestMuteToggle();
    deliverSounds(0);
    deliverSounds(1);
    requestMuteToggle();
    requestMuteToggle();
    deliverSounds(2);
    removeSoundListener(&counter);
    EXPECT_EQ(counter.frames, 3);
    EXPECT_EQ(counter.toggles, 1);
}
