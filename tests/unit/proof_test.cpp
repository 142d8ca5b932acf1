// Proofs: the recording held in memory and its text, the header, the files beside pref.dat, and
// the keeper's choice of what to keep when a run starts from a table of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/best_scores.h"
#include "app/proof.h"
#include "app/proof_files.h"
#include "app/proof_keeper.h"
#include "app/proof_list.h"
#include "app/proof_recording.h"
#include "proof_replay_support.h"
#include "whole_run_support.h"

namespace {

using namespace wholerun;

constexpr uint8_t L = 1 << Left, R = 1 << Right, U = 1 << Up, D = 1 << Down, F = 1 << Fire;
// Outside the masks' range of 0 to 31, so an Escape can stand among the frames in one list of ints
// without being taken for a set of buttons.
constexpr int EscapeMark = -1;

// Bit b of the mask becomes down[b], 0 or 1, which is why the masks are shifted by the button's
// own index.
InputFrame sampleOf(uint8_t bits) {
    InputFrame frame{};
    for (int b = 0; b < ButtonCount; ++b) {
        frame.down[b] = (bits >> b) & 1;
    }
    return frame;
}

// An Escape is not a frame: it goes in by a call of its own, in list order, so the recording has
// to remember between which frames it fell.
void feed(ProofRecording& recording, const std::vector<int>& events) {
    for (int event : events) {
        if (event == EscapeMark) {
            recording.recordEscape();
        } else {
            recording.recordFrame(sampleOf(static_cast<uint8_t>(event)));
        }
    }
}

struct TextCase {
    const char* name;
    uint32_t seed;
    std::vector<int> events;
    uint64_t frames;
    std::string text; // after the header "H\n"
};

// Equal neighbours share a line with a count, a single frame has no count, and a frame with no
// button is a dash. An Escape ends the run before it: F, Escape, F gives two F lines and not F x2,
// since merging would move the Escape. Two Escapes in a row stay two lines.
const TextCase textCases[] = {
    {"NothingYet", 7, {}, 0, "seed 7\n"},
    {"EqualFramesMerge", 0, {F, F, F, 0}, 4, "seed 0\nF x3\n-\n"},
    {"EscapeBetweenFrames", 1, {F, EscapeMark, F}, 2, "seed 1\nF\nesc\nF\n"},
    {"EscapeFirstAndTwice",
     4294967295u,
     {EscapeMark, EscapeMark, 0},
     1,
     "seed 4294967295\nesc\nesc\n-\n"},
    {"EveryButtonInLetterOrder",
     3,
     {L | R | U | D | F, L | R | U | D | F, U | D, D | F},
     4,
     "seed 3\nLRUDF x2\nUD\nDF\n"},
};

class ProofText : public ::testing::TestWithParam<TextCase> {};

// The text is asked for with the last run of equal frames still open. In {F, F, F, 0} nothing
// follows the final 0, yet its dash must be there, so text() has to include the pending run as
// well as the finished lines.
TEST_P(ProofText, IsTheScriptOfTheRunSoFar) {
    const TextCase& c = GetParam();
    ProofRecording recording;
    recording.start(c.seed);
    feed(recording, c.events);
    EXPECT_TRUE(recording.whole());
    EXPECT_EQ(recording.frames(), c.frames);
    EXPECT_EQ(recording.text("H\n"), "H\n" + c.text);
}

// GoogleTest builds each test's name from this string, so a case's name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProofText, ::testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames that are all alike merge into one line, so the text stays tiny here and only the frame
// count can reach its limit.
TEST(ProofRecordingLimits, ThreeHoursOfFramesAndNotOneMore) {
    ProofRecording recording;
    recording.start(0);
    for (uint64_t i = 0; i < MaxProofFrames; ++i) {
        recording.recordFrame(sampleOf(0));
    }
    EXPECT_TRUE(recording.whole());
    EXPECT_EQ(recording.text(""), "seed 0\n- x360000\n");
    // Frame 360001 is one too many. The start() that follows has to drop the old lines and seed as
    // well as this state: the last text holds the new run alone.
    recording.recordFrame(sampleOf(0));
    EXPECT_FALSE(recording.whole());
    // A new run starts whole again.
    recording.start(5);
    recording.recordFrame(sampleOf(F));
    EXPECT_TRUE(recording.whole());
    EXPECT_EQ(recording.text(""), "seed 5\nF\n");
}

TEST(ProofRecordingLimits, TheTextStaysWithinAMebibyteWithRoomForItsHeader) {
    // "seed 0\n" is 7 bytes and 128 are kept for the header, so the lines may take 1048441.
    // Frames alternate LRUDF (6 bytes a line) and LRUD (5): after k frames the lines take
    // 11 * (k / 2) + 6 * (k % 2), which is 1048438 at k = 190625 and 1048443 at k = 190626.
    ProofRecording recording;
    recording.start(0);
    // Neighbouring frames differ, so none merge and each costs a full line. k = 190625 is odd:
    // 95312 pairs of 11 bytes and one line of 6 make 1048438.
    for (int k = 1; k <= 190625; ++k) {
        recording.recordFrame(sampleOf(k % 2 == 1 ? L | R | U | D | F : L | R | U | D));
    }
    EXPECT_TRUE(recording.whole());
    EXPECT_EQ(recording.text("").size(), 7u + 1048438u);
    // Only 3 of the 1048441 bytes are left and this line needs 5.
    recording.recordFrame(sampleOf(L | R | U | D));
    EXPECT_FALSE(recording.whole());
}

struct HeaderCase {
    const char* text;
    std::optional<ProofSummary> summary;
};

const HeaderCase headerCases[] = {
    {"# proof of stage 5: best 123456 in 4321 frames\nseed 1\n", ProofSummary{5, 123456, 4321}},
    {"# proof of stage 19: best 4294967295 in 360000 frames\n",
     ProofSummary{19, 4294967295u, 360000}},
    {"# proof of stage 0: best 0 in 1 frames\n", ProofSummary{0, 0, 1}},
    {"# proof of stage 20: best 1 in 1 frames\n", std::nullopt},         // no such stage
    {"# proof of stage 3: best 4294967296 in 1 frames\n", std::nullopt}, // past 32 bits
    {"# proof of stage 3: best 10 in 360001 frames\n", std::nullopt},    // longer than a proof
    {"# proof of stage 3: best -1 in 5 frames\n", std::nullopt},         // not plain digits
    {"# proof of stage 3: best 10 in 5 frames", std::nullopt},           // no line end
    {"seed 1\n# proof of stage 3: best 10 in 5 frames\n", std::nullopt}, // not the first line
    {"", std::nullopt},
};

TEST(ProofHeader, ReadsOnlyAWellFormedFirstLine) {
    for (const HeaderCase& c : headerCases) {
        const std::optional<ProofSummary> got = readProofHeader(c.text);
        // Stopping on a mismatch keeps the reads below valid: past this line, when got has a value
        // the expected summary has one too.
        ASSERT_EQ(got.has_value(), c.summary.has_value()) << c.text;
        if (got.has_value()) {
            EXPECT_EQ(got->stage, c.summary->stage) << c.text;
            EXPECT_EQ(got->best, c.summary->best) << c.text;
            EXPECT_EQ(got->frames, c.summary->frames) << c.text;
        }
    }
    EXPECT_EQ(proofHeader(7, 900, 812), "# proof of stage 7: best 900 in 812 frames\n");
    EXPECT_EQ(proofName(0), "stage-00");
    EXPECT_EQ(proofName(19), "stage-19");
}

// A table of best scores in the stored form with stage 0's best as given.
std::vector<uint8_t> tableWithStageZero(uint32_t best) {
    uint32_t scores[BestScoreCount] = {best};
    return encodeBestScores(scores);
}

struct StartCase {
    const char* name;
    std::optional<uint32_t> stageZeroBest; // the pref.dat the run starts from, if any
    bool keepsProof;
};

// ClearStageZero reaches a total of 500729 in frame 730 (see whole_run_support.h).
const StartCase startCases[] = {
    {"NoTable", std::nullopt, true}, {"LowerBest", 400000, true},   {"OneBelow", 500728, true},
    {"EqualBest", 500729, false},    {"HigherBest", 600000, false},
};

class ProofStart : public ::testing::TestWithParam<StartCase> {};

// A total must beat the stored best, not equal it: 500729 against 500728 leaves a proof, against
// 500729 none. The proof carries the table as it was at the start, so a replay begins from the
// same scores as the run did.
TEST_P(ProofStart, TheTableTheRunStartedFromGoesWithTheProof) {
    const StartCase& c = GetParam();
    const RunDirectory directory(std::string("proof-start-") + c.name);
    // With no pref.dat the proof is still expected to hold a table of full size, all zeros.
    std::vector<uint8_t> table(BestScoreBytes, 0);
    if (c.stageZeroBest.has_value()) {
        table = tableWithStageZero(*c.stageZeroBest);
        std::ofstream("pref.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(table.data()),
                   static_cast<std::streamsize>(table.size()));
    }
    ProofFiles files;
    ProofKeeper proofs(files);
    RunRequest request;
    request.proofs = &proofs;
    // Five idle frames are added to the script, but the proof ends with just one: it is cut at the
    // frame that shows the total.
    ASSERT_EQ(runScript(ClearStageZero + "- x5\n", request).exitCode, 0);
    KeptProof kept;
    bool missing = false;
    std::string error;
    ASSERT_EQ(readKeptProof(0, kept, missing, error), c.keepsProof) << error;
    if (!c.keepsProof) {
        // A false return alone does not say why there is no proof; missing tells an absent one
        // from one that cannot be read.
        EXPECT_TRUE(missing);
        EXPECT_FALSE(fs::exists("runs")) << "no proof, no directory";
        return;
    }
    EXPECT_EQ(kept.table, table);
    // The lines add up to 2 + 1 + 1 + 68 + 10 + 648 + 1 = 731 frames, as the total comes in frame
    // 730, counted from 0.
    EXPECT_EQ(kept.script, "# proof of stage 0: best 500729 in 731 frames\n"
                           "seed 0\n- x2\nF\n-\nF x68\nDF x10\nF x648\n-\n");
    const ProofReplay replay = replayProof(kept.script, kept.table, 0);
    EXPECT_EQ(replay.best, 500729);
    EXPECT_EQ(replay.frames, 731u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProofStart, ::testing::ValuesIn(startCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The header says 1 frame whatever the body holds. Some tests pass a body with no frame at all,
// and keep() still takes it.
Proof sampleProof(int stage, uint32_t best, const std::string& body) {
    Proof proof;
    proof.stage = stage;
    proof.best = best;
    proof.frames = 1;
    proof.script = proofHeader(stage, best, 1) + body;
    proof.table = tableWithStageZero(10); // holds a 0x0A byte, stored as 0D 0A
    return proof;
}

TEST(ProofFiles, ANewProofReplacesTheStagesEarlierOneWhole) {
    const RunDirectory directory("proof-files-replace");
    ProofFiles files;
    ASSERT_TRUE(files.keep(sampleProof(3, 100, "seed 1\nF\n")));
    ASSERT_TRUE(files.keep(sampleProof(3, 200, "seed 2\n-\n")));
    ASSERT_TRUE(files.keep(sampleProof(12, 5, "seed 3\nD\n")));
    EXPECT_EQ(readFile("runs/stage-03.txt"),
              "# proof of stage 3: best 200 in 1 frames\nseed 2\n-\n");
    EXPECT_EQ(readFile("runs/stage-12.txt"),
              "# proof of stage 12: best 5 in 1 frames\nseed 3\nD\n");
    // The score 10 is 0A 00 00 00, with 0D put before the 0A: 5 bytes. The 19 other scores take 4
    // zero bytes each, 76 in all. The length 5 is given outright because a string made from the
    // plain literal would stop at its first zero byte.
    EXPECT_EQ(readFile("runs/stage-03.pref.dat"),
              std::string("\x0D\x0A\0\0\0", 5) + std::string(76, '\0'));
    // Nothing else is left in the directory: no temporary file, no other stage.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("runs")) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no set order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"stage-03.pref.dat", "stage-03.txt",
                                               "stage-12.pref.dat", "stage-12.txt"}));
}

TEST(ProofFiles, BesideTheBestScoresOutsideTheClassicLayoutInAPrivateDirectory) {
    const RunDirectory directory("proof-files-xdg");
    // Where the data places put pref.dat when XDG_DATA_HOME is .../data.
    setBestScoresPath((directory.path / "data/rings/pref.dat").string(), nullptr);
    ProofFiles files;
    // The results go into variables and are checked after the path is set back: an ASSERT that
    // failed before that would leave the test at once, with the changed path still in force for
    // later tests in the same process.
    const bool kept = files.keep(sampleProof(0, 1, "seed 0\n"));
    const std::string where = proofsDirectory();
    setBestScoresPath("pref.dat", nullptr); // as every other test expects
    ASSERT_TRUE(kept);
    EXPECT_EQ(where, (directory.path / "data/rings/runs").string());
    struct stat info {};
    ASSERT_EQ(::stat(where.c_str(), &info), 0);
    // st_mode also carries the file type, so it is masked to the permission bits; 0700 lets in the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(directory.path / "data/rings/runs/stage-00.txt"));
}

TEST(ProofFiles, AProofThatCannotBeWrittenIsSaidOnceAndFailsTheRun) {
    const RunDirectory directory("proof-files-fail");
    // The plain file takes the directory's name, so opening a path below it fails with "Not a
    // directory".
    std::ofstream("runs") << "a file where the directory should be";
    ProofFiles files;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(files.keep(sampleProof(4, 1, "seed 0\n")));
    // Still false, but silent: the captured text names stage 4 only.
    EXPECT_FALSE(files.keep(sampleProof(5, 1, "seed 0\n")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "rings: cannot keep the proof of stage 4 in 'runs/stage-04.txt': Not a directory\n");
    EXPECT_EQ(readFile("runs"), "a file where the directory should be");
}

} // namespace

namespace {

TEST(ProofList, EachStagesBestBesideWhatItsProofSays) {
    const RunDirectory directory("proof-list");
    // Stage 0: a best and its proof; 1: a best without one; 2: a proof of an older, lower best;
    // 3: a file that is not a proof; 4: a proof under another stage's name; the rest: nothing.
    uint32_t scores[BestScoreCount] = {500729, 1200, 900, 7, 8};
    const std::vector<uint8_t> stored = encodeBestScores(scores);
    std::ofstream("pref.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.data()),
               static_cast<std::streamsize>(stored.size()));
    ProofFiles files;
    ASSERT_TRUE(files.keep(sampleProof(0, 500729, "seed 0\n")));
    ASSERT_TRUE(files.keep(sampleProof(2, 800, "seed 0\n")));
    std::ofstream("runs/stage-03.txt") << "seed 0\nF\n";
    // The best of 8 matches pref.dat, so only the stage number in the header, 5 in a file named
    // for 4, can rule this one out.
    std::ofstream("runs/stage-04.txt") << proofHeader(5, 8, 1) << "seed 0\n";
    std::string expected = "Best scores in pref.dat, proofs in runs/\n"
                           "Stage  Best        Proof\n"
                           "0      500729      500729 in 1 frames\n"
                           "1      1200        none\n"
                           "2      900         800 in 1 frames\n"
                           "3      7           not a proof of this stage\n"
                           "4      8           not a proof of this stage\n";
    for (int stage = 5; stage < BestScoreCount; ++stage) {
        // One-digit stages get 6 spaces and two-digit ones 5, so the first column stays 7 wide. A
        // best of 0 is listed as a dash.
        expected +=
            std::to_string(stage) + (stage < 10 ? "      " : "     ") + "-           none\n";
    }
    EXPECT_EQ(listProofs(), expected);
}

} // namespace
