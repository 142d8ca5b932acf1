// Whole runs, headless and in-process: an input script and the facts its trace must show.
//
// The frames below are worked out from the game's rules, not read off a run: the title enters
// before its first frame and leaves after the frame that sees Fire; a stage's Ready wait ends in
// its 56th update, which is already a Play update; every timed state lasts 56 updates; and so on.
// The comments give the arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/best_scores.h"
#include "app/proof_files.h"
#include "app/proof_keeper.h"
#include "proof_replay_support.h"
#include "whole_run_support.h"

namespace {

using namespace wholerun;

struct Fact {
    size_t frame;
    std::string fragment; // must appear in that frame's line
};

struct WholeRun {
    const char* name;
    std::string script;
    size_t frames; // trace lines expected
    std::vector<Fact> facts;
    // When given: the program is started again in the same directory with this script, so the
    // second run sees the pref.dat that the first one left.
    std::string restartScript = "";
    size_t restartFrames = 0;
    std::vector<Fact> restartFacts = {};
};

std::string bestScores(uint32_t stage0) {
    std::string text = "\"bestScores\":[" + std::to_string(stage0);
    for (int stage = 1; stage < BestScoreCount; ++stage) {
        text += ",0";
    }
    return text + "]}";
}

// Seed 0: the title's first shuffle leaves the generator at this state, and nothing else draws
// until a ship crashes; each crash draws 60 numbers.
const std::string AfterTitle = R"("rng":1594990229,)";
const std::string AfterOneCrash = R"("rng":3886167233,)";
const std::string AfterTwoCrashes = R"("rng":3773850925,)";
const std::string AfterThreeCrashes = R"("rng":3724639193,)";

const WholeRun wholeRuns[] = {
    {"TitleToSelect",
     "seed 0\n- x2\nF\n- x3\n",
     6,
     {{0, R"({"frame":0,"scene":"title",)"},
      {2, R"("scene":"title","rng":)"},
      {3,
       R"({"frame":3,"scene":"select","rng":1594990229,"cursor":0,"highlightX":0,"highlightY":80,"highlightVX":0,"highlightVY":0,"orbitPhase":1,"bestScores":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"}}},

    // The script alone decides when the run ends: with no frame record left the window closes
    // (exit 0, pref.dat written); an esc before the title has been entered is ignored, and the
    // next esc already finds the title current; a close ends the run like a closed window.
    {"EmptyScriptEndsBeforeAnyFrame", "", 0, {}},
    {"EscapeOnTheTitleQuits", "- x5\nesc\n- x5\n", 5, {{4, R"("scene":"title")"}}},
    {"EscapeBeforeTheTitleIsIgnored",
     "seed 0\nesc\n- x3\n",
     3,
     {{0, R"({"frame":0,"scene":"title","rng":1594990229,"phase":0,"phaseFrame":1,)"},
      {2, R"("phase":0,"phaseFrame":3,)"}}},
    {"SecondEscapeQuitsTheTitleEnteredAfterTheFirst", "esc\nesc\n- x3\n", 0, {}},
    {"CloseEndsTheRun", "- x3\nclose\n- x3\n", 3, {{2, R"("scene":"title")"}}},

    // Messages are handled one per pass and the switch comes at the end of each pass: the first
    // esc takes the stage back to select, the second quits select before any frame of it runs.
    {"TwoEscapesInAStageQuitFromSelect",
     ToStageZero + "- x3\nesc\nesc\n- x5\n",
     8,
     {{7, R"("scene":"game",)" + AfterTitle + R"("stage":0,"state":"Ready","stateTimer":3,)"}}},

    // Right in select frame 3 moves the cursor to stage 1 (the highlight glides 2, 6, ...), Fire
    // in frame 4 starts it. Escape in the sixth Play update (frame 64) drops the attempt: select
    // opens on stage 1 with the highlight at rest on its cell, and the next esc quits.
    {"EscapeInAStageReturnsToSelectAndEscapeThereQuits",
     "seed 0\n- x2\nF\nR\nF\n- x60\nesc\n- x3\nesc\n- x5\n",
     68,
     {{3, R"("scene":"select",)" + AfterTitle +
              R"("cursor":1,"highlightX":2,"highlightY":80,"highlightVX":2,)"},
      {4, R"("cursor":1,"highlightX":6,"highlightY":80,"highlightVX":4,)"},
      {5, R"("scene":"game",)" + AfterTitle + R"("stage":1,"state":"Ready","stateTimer":1,)"},
      {5,
       R"("ringCount":3,"targetCount":3,"shots":[],"rings":[[0,500,140,-2,-2,3,0],[1,500,240,-2,0,4,0],[2,500,340,-2,2,3,0]]})"},
      // Five Play updates (60-64) move the rings 5 steps; stageFrame is 1 + 5.
      {64, R"("stage":1,"state":"Play","stateTimer":56,)"},
      {64, R"("stageFrame":6,)"},
      {64, R"("rings":[[0,490,130,-2,-2,3,0],[1,490,240,-2,0,4,0],[2,490,350,-2,2,3,0]]})"},
      {65,
       R"({"frame":65,"scene":"select",)" + AfterTitle +
           R"("cursor":1,"highlightX":128,"highlightY":80,"highlightVX":0,"highlightVY":0,"orbitPhase":1,)" +
           bestScores(0)},
      {67, R"("scene":"select",)" + AfterTitle + R"("cursor":1,"highlightX":128,)"}}},

    // Stage 0 from Ready to Clear, the whole tally, back to select with the new best, and the best
    // still there after a restart: the second run's first select frame reads it from pref.dat.
    // After the two rows counted without Fire, each press (774, 776, 778, 780) finishes a row
    // after its first count; 782 leaves step 6.
    {"ClearStageZeroTallyAndRestart",
     ClearStageZero + "- x44\nF\n-\nF\n-\nF\n-\nF\n-\nF\n- x2\n",
     785,
     {{5,
       R"({"frame":5,"scene":"game",)" + AfterTitle +
           R"("stage":0,"state":"Ready","stateTimer":1,"score":0,"shownScore":0,"combo":0,"maxCombo":0,"comboTimer":0,"stageFrame":1,"spawnDone":1,"lives":3,"playerX":100,"playerY":240,"invincibleTimer":90,"fireCooldown":0,"shotCount":0,"ringCount":1,"targetCount":1,"shots":[],"rings":[[0,500,240,0,0,4,0]]})"},
      {59, R"("state":"Ready","stateTimer":55,)"},
      {60, R"("state":"Play","stateTimer":56,)"},
      {60,
       R"("stageFrame":2,"spawnDone":1,"lives":3,"playerX":100,"playerY":240,"invincibleTimer":89,"fireCooldown":5,"shotCount":1,"ringCount":1,"targetCount":1,"shots":[[0,132,240]],)"},
      {81, R"("playerX":100,"playerY":270,)"},
      {97, R"("score":0,)"},
      {97, R"("rings":[[0,500,240,0,0,4,0]]})"},
      // The first hit: four pieces in slots 1-4 at the ring's centre, the hit ring's slot freed.
      // Shots of 66, 72, ... 96 in slots 1-6: at y 240, then 243 and 261 while the ship
      // stepped down, then 270; a shot of frame f is at 132 + 8 (98 - f).
      {98, R"("score":10,"shownScore":1,"combo":1,"maxCombo":1,"comboTimer":99,"stageFrame":40,)"},
      {98,
       R"("shots":[[1,388,240],[2,340,243],[3,292,261],[4,244,270],[5,196,270],[6,148,270]],"rings":[[1,500,240,-2,-2,3,0],[2,500,240,-2,-1,3,0],[3,500,240,-2,1,3,0],[4,500,240,-2,2,3,0]]})"},
      {672, R"("state":"Play",)"},
      {672, R"("ringCount":5,"targetCount":5,)"},
      {673,
       R"("state":"Clear","stateTimer":0,"score":6270,"shownScore":6270,"combo":4,"maxCombo":11,"comboTimer":22,"stageFrame":615,"spawnDone":1,"lives":3,)"},
      {673, R"("ringCount":0,"targetCount":0,)"},
      {729,
       R"("scene":"game",)" + AfterTitle +
           R"("stage":0,"state":"Clear","stateTimer":56,"score":6270,"shownScore":6270,"combo":4,"maxCombo":11,"comboTimer":22,"stageFrame":615,)"},
      {730,
       R"({"frame":730,"scene":"result",)" + AfterTitle +
           R"("stage":0,"step":0,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[0,0,6007,0,0,0],"shownBest":0,"newBest":0,"orbitPhase":1})"},
      {731,
       R"("step":0,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[0,0,6085,0,0,0],)"},
      {761,
       R"("step":0,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[0,0,6269,0,0,0],"shownBest":0,"newBest":0,"orbitPhase":2})"},
      {762,
       R"("step":1,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[0,0,6270,0,0,0],)"},
      {772,
       R"("step":1,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[10,0,6270,0,0,0],)"},
      {773,
       R"("step":2,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[11,0,6270,0,0,0],)"},
      {774,
       R"("step":3,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[11,0,6270,6655,0,0],"shownBest":0,"newBest":0,"orbitPhase":15})"},
      {775,
       R"("step":3,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[11,1,6270,6655,0,0],)"},
      {777,
       R"("step":4,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[11,20,6270,6655,462540,0],"shownBest":0,"newBest":0,)"},
      // No best yet: the best line follows the total from the total's first count, with the marker.
      {779,
       R"("step":5,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[11,20,6270,6655,487804,462540],"shownBest":462540,"newBest":1,"orbitPhase":20})"},
      {780,
       R"("step":6,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[11,20,6270,6655,487804,500729],"shownBest":500729,"newBest":1,"orbitPhase":21})"},
      {782, R"("scene":"result",)" + AfterTitle + R"("stage":0,"step":6,)"},
      {783,
       R"({"frame":783,"scene":"select",)" + AfterTitle +
           R"("cursor":0,"highlightX":0,"highlightY":80,"highlightVX":0,"highlightVY":0,"orbitPhase":1,)" +
           bestScores(500729)},
      {784, bestScores(500729)}},
     "seed 0\n- x2\nF\n-\n",
     4,
     {{3,
       R"({"frame":3,"scene":"select",)" + AfterTitle +
           R"("cursor":0,"highlightX":0,"highlightY":80,"highlightVX":0,"highlightVY":0,"orbitPhase":1,)" +
           bestScores(500729)}}},

    // Escape in the second frame of the tally quits at once, and the new best, stored as the
    // result scene was entered, reaches pref.dat: the restart shows it.
    {"EscapeDuringTheTallyKeepsTheNewBest",
     ClearStageZero + "- x2\nesc\nF x5\n",
     732,
     {{731,
       R"("scene":"result",)" + AfterTitle +
           R"("stage":0,"step":0,"finalValues":[11,20,6270,6655,487804,500729],"shownValues":[0,0,6085,0,0,0],"shownBest":0,"newBest":0,"orbitPhase":2})"}},
     "seed 0\n- x2\nF\n-\n",
     4,
     {{3, R"("scene":"select",)" + AfterTitle + R"("cursor":0,)"}, {3, bestScores(500729)}}},

    // Game over, moving right into the stage-0 ring: its crash square reaches 500 - 48 = 452.
    // In Play update k (k = 0 is frame 60) the ship is at x = 100 + 3(k + 1), which first passes
    // 452 in update 117 (x 454, frame 177), long after the 90 safe updates (the timer is 0 from
    // frame 149, x 370). Each crash lasts 56 updates; after a respawn (no move in that update,
    // timer to 89) the ship is at 100 + 3m and crashes at m = 118. So: crashes 177, 351, 525;
    // respawns 233, 407; Over 56 updates after the last crash (581), select 56 updates after
    // that (637 is the last game frame). stageFrame counts Play and Crash updates only:
    // 2 + (581 - 60) = 523, and it stands still during Over. Nothing of it reaches the best scores.
    {"GameOverRunningIntoTheRing",
     ToStageZero + "R x633\n- x3\n",
     641,
     {{60, R"("state":"Play","stateTimer":56,)"},
      {60, R"("lives":3,"playerX":103,"playerY":240,"invincibleTimer":89,)"},
      {149, R"("state":"Play",)"},
      {149, R"("lives":3,"playerX":370,"playerY":240,"invincibleTimer":0,)"},
      {176, R"("state":"Play",)"},
      {176, R"("lives":3,"playerX":451,)"},
      {177,
       AfterOneCrash +
           R"("stage":0,"state":"Crash","stateTimer":0,"score":0,"shownScore":0,"combo":0,"maxCombo":0,"comboTimer":0,"stageFrame":119,"spawnDone":1,"lives":2,"playerX":454,"playerY":240,"invincibleTimer":0,)"},
      {177, R"("rings":[[0,500,240,0,0,4,0]]})"},
      {232, R"("state":"Crash","stateTimer":55,)"},
      {232, R"("lives":2,"playerX":454,)"},
      {233, R"("state":"Play","stateTimer":56,)"},
      {233, R"("lives":2,"playerX":100,"playerY":240,"invincibleTimer":89,)"},
      {234, R"("lives":2,"playerX":103,"playerY":240,"invincibleTimer":88,)"},
      {350, R"("state":"Play",)"},
      {350, R"("lives":2,"playerX":451,)"},
      {351, AfterTwoCrashes + R"("stage":0,"state":"Crash","stateTimer":0,)"},
      {351, R"("stageFrame":293,"spawnDone":1,"lives":1,"playerX":454,)"},
      {407, R"("state":"Play","stateTimer":56,)"},
      {407, R"("lives":1,"playerX":100,"playerY":240,"invincibleTimer":89,)"},
      {525, AfterThreeCrashes + R"("stage":0,"state":"Crash","stateTimer":0,)"},
      {525, R"("lives":0,"playerX":454,)"},
      {580, R"("state":"Crash","stateTimer":55,)"},
      {581, R"("state":"Over","stateTimer":0,)"},
      {581, R"("stageFrame":523,"spawnDone":1,"lives":0,"playerX":454,"playerY":240,)"},
      {636, R"("state":"Over","stateTimer":55,)"},
      {637,
       R"("scene":"game",)" + AfterThreeCrashes +
           R"("stage":0,"state":"Over","stateTimer":56,"score":0,"shownScore":0,"combo":0,"maxCombo":0,"comboTimer":0,"stageFrame":523,)"},
      {638,
       R"({"frame":638,"scene":"select",)" + AfterThreeCrashes +
           R"("cursor":0,"highlightX":0,"highlightY":80,"highlightVX":0,"highlightVY":0,"orbitPhase":1,)" +
           bestScores(0)}}},

    // Fire held at the start point: the sparks of each burst come back along y 240 and take all
    // three ships. A crash halves the score (2040 -> 1020, 2430 -> 1215, 1555 -> 777) and the
    // shown score rolls down to it (2040 - 1 - 10 - 100 = 1929 in the next update); shots in
    // flight still score during a crash (1215 + 40 as the combo goes on to 2 in frame 522); and
    // when the last counted ring goes while no ship is left (frame 918) there is no Clear: Over
    // follows 56 updates after the last crash (891 + 56 = 947).
    {"FireFromTheStartLosesToTheSparks",
     ToStageZero + "F x999\n- x2\n",
     1006,
     {{204, R"("state":"Play",)"},
      {204, R"("score":2040,"shownScore":2040,"combo":8,"maxCombo":8,"comboTimer":30,)"},
      {205,
       AfterOneCrash +
           R"("stage":0,"state":"Crash","stateTimer":0,"score":1020,"shownScore":2040,"combo":8,"maxCombo":8,"comboTimer":29,)"},
      {205, R"("lives":2,"playerX":100,"playerY":240,"invincibleTimer":0,)"},
      {206, R"("state":"Crash","stateTimer":1,"score":1020,"shownScore":1929,)"},
      {505, AfterTwoCrashes + R"("stage":0,"state":"Crash","stateTimer":0,"score":1215,)"},
      {521, R"("state":"Crash","stateTimer":16,"score":1215,)"},
      {522, R"("state":"Crash","stateTimer":17,"score":1255,)"},
      {522, R"("combo":2,"maxCombo":8,"comboTimer":99,)"},
      {891, AfterThreeCrashes + R"("stage":0,"state":"Crash","stateTimer":0,"score":777,)"},
      {891, R"("lives":0,)"},
      {918, R"("state":"Crash","stateTimer":27,)"},
      {918, R"("lives":0,)"},
      {918, R"("ringCount":0,"targetCount":0,)"},
      {947, R"("state":"Over","stateTimer":0,"score":777,"shownScore":777,)"},
      {947, R"("stageFrame":889,)"},
      {1003, R"("state":"Over","stateTimer":56,)"},
      {1004, R"({"frame":1004,"scene":"select",)" + AfterThreeCrashes + R"("cursor":0,)"},
      {1004, bestScores(0)}}},
};

void expectFacts(const RunResult& result, size_t frames, const std::vector<Fact>& facts) {
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.trace.size(), frames);
    for (const Fact& fact : facts) {
        ASSERT_LT(fact.frame, result.trace.size());
        EXPECT_NE(result.trace[fact.frame].find(fact.fragment), std::string::npos)
            << "frame " << fact.frame << " lacks " << fact.fragment
            << "\n  line: " << result.trace[fact.frame];
    }
    // Every line is the frame it was written for: none lost, none twice.
    for (size_t frame = 0; frame < result.trace.size(); ++frame) {
        const std::string head = "{\"frame\":" + std::to_string(frame) + ",";
        ASSERT_EQ(result.trace[frame].rfind(head, 0), 0u) << result.trace[frame];
    }
    // Every run ends through the normal exit, which writes the best scores.
    EXPECT_TRUE(fs::exists("pref.dat"));
}

// A failing case is named, not dumped byte by byte.
void PrintTo(const WholeRun& run, std::ostream* out) {
    *out << run.name;
}

class WholeRunTest : public ::testing::TestWithParam<WholeRun> {};

} // namespace

TEST_P(WholeRunTest, TraceShowsTheFacts) {
    const WholeRun& run = GetParam();
    RunDirectory directory(run.name);
    {
        SCOPED_TRACE("first run");
        expectFacts(runHeadless(run.script), run.frames, run.facts);
    }
    if (!run.restartScript.empty()) {
        SCOPED_TRACE("restart");
        expectFacts(runHeadless(run.restartScript), run.restartFrames, run.restartFacts);
    }
}

namespace {

// The runs that set a new best and so keep a proof. Stage 0's tally opens in frame 730 and its
// first frame stores 500729 (see ClearStageZero), so the proof is the script's first 731 frames,
// the tally's first frame included, equal records merged; the restart sets no new best and
// leaves it as it was.
const std::string StageZeroProof = "# proof of stage 0: best 500729 in 731 frames\n"
                                   "seed 0\n- x2\nF\n-\nF x68\nDF x10\nF x648\n-\n";
struct ExpectedProof {
    const char* run;
    std::string script;
};
const ExpectedProof expectedProofs[] = {
    {"ClearStageZeroTallyAndRestart", StageZeroProof},
    {"EscapeDuringTheTallyKeepsTheNewBest", StageZeroProof},
};

uint32_t storedBest(int stage) {
    uint32_t table[BestScoreCount] = {};
    BestScoreFile("pref.dat").load(table);
    return table[stage];
}

// Runs the script with its proofs kept, as the program does, and checks that keeping them
// changed nothing of the run.
void runKeepingProofs(const std::string& script, const std::string& unkeptTrace) {
    ProofFiles files;
    ProofKeeper proofs(files);
    RunRequest request;
    request.proofs = &proofs;
    const RunResult result = runScript(script, request, "kept.jsonl");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.traceBytes == unkeptTrace) << "keeping proofs changed the trace";
}

} // namespace

TEST_P(WholeRunTest, KeptProofsReplayToTheirBest) {
    const WholeRun& run = GetParam();
    std::string expected;
    for (const ExpectedProof& proof : expectedProofs) {
        expected = run.name == std::string(proof.run) ? proof.script : expected;
    }
    // Each script runs twice in directories of its own, without and with its proofs.
    std::string unkept;
    std::string unkeptRestart;
    {
        const RunDirectory plain(std::string(run.name) + "-plain");
        unkept = runScript(run.script).traceBytes;
        unkeptRestart = run.restartScript.empty() ? "" : runScript(run.restartScript).traceBytes;
    }
    const RunDirectory directory(std::string(run.name) + "-proofs");
    runKeepingProofs(run.script, unkept);
    if (!run.restartScript.empty()) {
        runKeepingProofs(run.restartScript, unkeptRestart);
    }
    uint32_t table[BestScoreCount] = {};
    BestScoreFile("pref.dat").load(table);
    const std::vector<int> stages = checkKeptProofs(table);
    if (expected.empty()) {
        EXPECT_TRUE(stages.empty()) << "a run without a new best kept a proof";
        return;
    }
    ASSERT_EQ(stages, std::vector<int>{0});
    EXPECT_EQ(storedBest(0), 500729u);
    EXPECT_EQ(readFile(proofFile(0, ".txt")), expected);
    EXPECT_EQ(readFile(proofFile(0, ".pref.dat")), std::string(BestScoreBytes, '\0'))
        << "the run started from no table: 80 zero bytes";
}

INSTANTIATE_TEST_SUITE_P(Scripts, WholeRunTest, ::testing::ValuesIn(wholeRuns),
                         [](const auto& info) { return std::string(info.param.name); });
