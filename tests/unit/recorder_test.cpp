/*
 * Checks that a run recorded to a file reads back as the same frames and Escapes. Event lists are
 * fed to a Recorder and the file is compared as text; some tests also parse it and expand it into
 * a list to set against the first. The order is open, writeSeed, the events, then close. Equal
 * frames are held back as an open run, which reaches the file when the buttons change, an Escape
 * comes, enough frames have gathered or the recorder is closed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "app/script.h"

namespace {

constexpr uint8_t L = 1 << Left, R = 1 << Right, U = 1 << Up, D = 1 << Down, F = 1 << Fire;
constexpr int EscapeMark = -1; // in a list of frames: an Escape release between two frames

InputFrame sampleOf(uint8_t bits) {
    InputFrame frame{};
    for (int b = 0; b < ButtonCount; ++b) {
        frame.down[b] = (bits >> b) & 1;
    }
    return frame;
}

// A file that cannot be opened gives a text no recording can equal, so the caller's comparison
// fails and shows it.
std::string readFile(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return "<unreadable>";
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

// The events of a parsed script, one entry per frame, EscapeMark for an esc.
std::vector<int> expand(const InputScript& script) {
    std::vector<int> events;
    for (const ScriptItem& item : script.items()) {
        if (item.kind == ScriptItemKind::Escape) {
            events.push_back(EscapeMark);
        } else {
            EXPECT_EQ(item.kind, ScriptItemKind::Frame);
            // A line with a count becomes that many entries, so D followed by D x32 expands just
            // as D x33 would: what is compared is the frames, not how they were split into lines.
            events.insert(events.end(), item.count, item.buttons);
        }
    }
    return events;
}

class RecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's own name is in the path, so tests of this fixture do not write over each
        // other's files.
        path = ::testing::TempDir() + "recorder_test_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    }
    void TearDown() override { std::remove(path.c_str()); }

    std::string record(uint32_t seed, const std::vector<int>& events) {
        Recorder recorder;
        std::string error;
        EXPECT_TRUE(recorder.open(path, error)) << error;
        recorder.writeSeed(seed);
        for (int event : events) {
            if (event == EscapeMark) {
                recorder.recordEscape();
            } else {
                recorder.recordFrame(sampleOf(static_cast<uint8_t>(event)));
            }
        }
        // Closing comes before reading, as the last run of equal frames may still be in memory.
        recorder.close();
        return readFile(path);
    }

    std::string path;
};

TEST_F(RecorderTest, MergesEqualFramesAndPlacesEscapeBetweenThem) {
    const std::vector<int> events = {
        0, 0, 0, F, R | F, R | F, EscapeMark, 0, EscapeMark, EscapeMark, L | R | U | D | F, U | D};
    const std::string text = record(42, events);
    EXPECT_EQ(text, "seed 42\n- x3\nF\nRF x2\nesc\n-\nesc\nesc\nLRUDF\nUD\n");

    InputScript script;
    std::string error;
    ASSERT_TRUE(parseScript(text, path, script, error)) << error;
    EXPECT_TRUE(script.hasSeed);
    EXPECT_EQ(script.seed, 42u);
    EXPECT_EQ(expand(script), events);
}

TEST_F(RecorderTest, EscapeBeforeAnyFrameAndAnEmptyRun) {
    EXPECT_EQ(record(4294967295u, {EscapeMark}), "seed 4294967295\nesc\n");
    EXPECT_EQ(record(0, {}), "seed 0\n");
}

TEST_F(RecorderTest, PendingFramesReachTheFileWithinFlushFrames) {
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, error)) << error;
    recorder.writeSeed(7);
    EXPECT_EQ(readFile(path), "seed 7\n");
    // 31 frames of F and one D make 32. The D ends the F run and, being the 32nd frame, is itself
    // written at once, though no different frame follows it.
    for (uint32_t i = 0; i < Recorder::FlushFrames - 1; ++i) {
        recorder.recordFrame(sampleOf(F));
    }
    recorder.recordFrame(sampleOf(D));
    // Read while the recorder is still open, as after a crash.
    EXPECT_EQ(readFile(path), "seed 7\nF x31\nD\n");
    // 2 x 32 + 5 = 69 frames of D: two lines of 32 and 5 held back. They cannot join the D already
    // in the file, so equal frames may span several lines.
    for (uint32_t i = 0; i < 2 * Recorder::FlushFrames + 5; ++i) {
        recorder.recordFrame(sampleOf(D));
    }
    EXPECT_EQ(readFile(path), "seed 7\nF x31\nD\nD x32\nD x32\n");
    // The 5 waiting frames are written ahead of the Escape; the other way round it would come too
    // early in a replay.
    recorder.recordEscape();
    EXPECT_EQ(readFile(path), "seed 7\nF x31\nD\nD x32\nD x32\nD x5\nesc\n");
    recorder.close();
    EXPECT_EQ(readFile(path), "seed 7\nF x31\nD\nD x32\nD x32\nD x5\nesc\n");
}

TEST_F(RecorderTest, LongVariedRunParsesBackFrameForFrame) {
    std::vector<int> events;
    uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
        // A fixed start and unsigned wrap-around give the same events on each run of the test.
        state = state * 1103515245u + 12345u;
        const uint32_t roll = (state >> 16) % 100;
        if (roll < 2) {
            // About 2 rolls in 100 are Escapes and 68 repeat the last frame. With no frame just
            // before, at the start or after an Escape, a roll under 70 draws new buttons instead.
            events.push_back(EscapeMark);
        } else if (roll < 70 && !events.empty() && events.back() != EscapeMark) {
            events.push_back(events.back()); // runs of held buttons, as in play
        } else {
            events.push_back(static_cast<int>((state >> 8) & 0x1F));
        }
    }
    const std::string text = record(99, events);
    InputScript script;
    std::string error;
    ASSERT_TRUE(parseScript(text, path, script, error)) << error;
    EXPECT_EQ(script.seed, 99u);
    EXPECT_EQ(expand(script), events);
}

TEST_F(RecorderTest, RecordingSourcePassesTheSampleThroughAndRecordsIt) {
    class Pattern final : public InputSource {
      public:
        // Four calls give L, L, UF, L. The last L is the pattern starting over and gets a line of
        // its own, since UF lies between.
        void sample(InputFrame& frame) override { frame = sampleOf(bits[next++ % 3]); }
        uint8_t bits[3] = {L, L, U | F};
        int next = 0;
    } pattern;

    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, error)) << error;
    recorder.writeSeed(1);
    RecordingSource source(pattern, recorder);
    InputFrame frame{};
    for (int i = 0; i < 4; ++i) {
        source.sample(frame);
        EXPECT_EQ(frame.down[Left], i % 3 != 2 ? 1 : 0);
        EXPECT_EQ(frame.down[Fire], i % 3 == 2 ? 1 : 0);
    }
    recorder.close();
    EXPECT_EQ(readFile(path), "seed 1\nL x2\nUF\nL\n");
}

TEST_F(RecorderTest, UnwritableFileIsOneLineNamingIt) {
    Recorder recorder;
    std::string error;
    const std::string bad = ::testing::TempDir() + "no_such_dir/run.txt";
    EXPECT_FALSE(recorder.open(bad, error));
    EXPECT_EQ(error, "rings: --record: cannot write '" + bad + "': No such file or directory");
    recorder.recordFrame(sampleOf(F)); // harmless when not open
    recorder.close();
}

} // namespace
