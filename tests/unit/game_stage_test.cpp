// The stage scripts: how many rings each stage spawns, when it is done, and the random draws.
#include "game/title_word.h"
#include "game_test_support.h"

namespace {

using StageTest = GameTest;

struct StageCase {
    int16_t stage;
    int16_t rings;
    int16_t targets; // of those, the ones of types 0, 1, 2 and 5
    // stageFrame as it stood going into the call that set spawnDone; 0 means begin already left
    // the flag set.
    uint32_t doneFrame;
};

const StageCase stageCases[] = {
    {0, 1, 1, 0},        {1, 3, 3, 0},        {2, 1, 1, 0},        {3, 1, 1, 0},
    {4, 1, 1, 0},        {5, 2, 2, 0},        {6, 2, 1, 0},        {7, 70, 70, 70},
    {8, 2, 1, 0},        {9, 7, 1, 0},        {10, 150, 150, 300}, {11, 75, 75, 300},
    {12, 150, 150, 300}, {13, 125, 125, 300}, {14, 107, 21, 341},  {15, 150, 150, 300},
    {16, 140, 100, 200}, {17, 5, 3, 0},       {18, 6, 6, 641},     {19, 134, 134, 0},
};

// The script alone, step after step: nothing moves, nothing is hit, the pool never fills.
TEST_F(StageTest, EveryStageSpawnsItsRingsAndThenSaysItIsDone) {
    for (const StageCase& c : stageCases) {
        SCOPED_TRACE(c.stage);
        begin(c.stage);
        // begin already runs frame 0, so a stage that ends there shows it now. UINT32_MAX stands
        // for not done yet, a value no frame of the loop reaches.
        uint32_t doneAt = game.spawnDone != 0 ? 0 : UINT32_MAX;
        // Frames 1 to 1000, well past 641, the latest end in the table, so a late extra spawn
        // would show.
        for (int i = 0; i < 1000; ++i) {
            const int16_t before = game.ringCount;
            const uint32_t f = game.stageFrame;
            game.runStageScript();
            EXPECT_EQ(game.stageFrame, f + 1);
            if (doneAt == UINT32_MAX && game.spawnDone != 0) {
                doneAt = f;
            }
            // Strictly later, because the frame that sets spawnDone may spawn too, as stage 18
            // does on 641.
            if (doneAt != UINT32_MAX && f > doneAt) {
                EXPECT_EQ(game.ringCount, before) << "nothing after the last frame";
            }
        }
        EXPECT_EQ(game.ringCount, c.rings);
        EXPECT_EQ(game.targetCount, c.targets);
        EXPECT_EQ(doneAt, c.doneFrame);
    }
}

TEST_F(StageTest, AStageOutsideTheTableOnlyCounts) {
    for (int16_t stage : {int16_t{-1}, int16_t{20}, int16_t{300}}) {
        begin(stage);
        for (int i = 0; i < 700; ++i) {
            game.runStageScript();
        }
        EXPECT_EQ(game.ringCount, 0);
        EXPECT_EQ(game.spawnDone, 0);
        // begin leaves the counter at 1 and the 700 calls add one each, so frames count even with
        // nothing to spawn.
        EXPECT_EQ(game.stageFrame, 701u);
    }
}

TEST_F(StageTest, StageSevenStartsOnTheFirstPlayFrame) {
    begin(7);
    EXPECT_EQ(game.ringCount, 0);
    // StateFrames - 1 updates of Ready, then the first of Play, which runs frame 1 of the script.
    steps(StateFrames);
    EXPECT_EQ(game.ringCount, 1);
    EXPECT_EQ(game.ringSize[0], 2);
    // y is 136 plus a draw below 240, so 136 to 375, and vy is 0, so the move in this update
    // leaves it alone.
    EXPECT_GE(game.ringY[0], 136);
    EXPECT_LE(game.ringY[0], 375);
    EXPECT_EQ(game.ringX[0], 638) << "spawned at 639 and moved in the same update";
}

TEST_F(StageTest, StageEighteenSpawnsItsLastRingOnTheFrameThatEndsIt) {
    begin(18);
    // Runs frames 1 to 640 and stops with 641 still to come, so the next call must both spawn and
    // finish.
    while (game.stageFrame < 641) {
        game.runStageScript();
    }
    EXPECT_EQ(game.ringCount, 5);
    EXPECT_EQ(game.spawnDone, 0);
    game.runStageScript();
    EXPECT_EQ(game.ringCount, 6);
    EXPECT_EQ(game.spawnDone, 1);
}

TEST_F(StageTest, StageFourteenSpawnsTheUncountedRingFirstOnSharedFrames) {
    // The shared frames lie 68 apart, and the last, 341, is also the stage's doneFrame. For 1 the
    // loop below makes no call, since begin already leaves stageFrame there.
    for (uint32_t shared : {1u, 69u, 137u, 205u, 273u, 341u}) {
        begin(14);
        while (game.stageFrame < shared) {
            game.runStageScript();
        }
        const int16_t before = game.ringCount;
        // The cursor names the slot the next spawn takes, so the order of the two spawns can be
        // read from slots first and first + 1.
        const int16_t first = game.ringCursor;
        game.runStageScript();
        ASSERT_EQ(game.ringCount, before + 2) << shared;
        EXPECT_EQ(game.ringType[first], 3);
        EXPECT_EQ(game.ringSize[first], 2);
        EXPECT_EQ(game.ringType[first + 1], 2);
        EXPECT_EQ(game.ringSize[first + 1], 3);
    }
}

// One seed's first spawn, worked out by hand from the generator's rule (state * 214013 +
// 2531011, bits 16..30) and the stage's order of draws; state is the generator after the step.
struct Drawn {
    uint32_t seed;
    int16_t x;
    int16_t y;
    int16_t vx;
    int16_t vy;
    int16_t size;
    // Also tells how many draws were made: for stage 7 and seed 1, a single step gives 1 * 214013
    // + 2531011 = 2745024.
    uint32_t state;
};

struct DrawCase {
    const char* name;
    int16_t stage;
    uint32_t frame; // 0 or 1; frame 0 of these stages draws nothing but stage 16's obstacles
    int16_t type;
    Drawn drawn[4];
};

// Seed 1 draws 41, 18467 and 6334: from the right that is vy 41 % 5 - 2 = -1,
// vx -2 - 18467 % 2 = -3 and y 40 + 6334 % 400 = 374.
const DrawCase drawCases[] = {
    {"from the right: vy, vx, y",
     10,
     1,
     2,
     {{1, 639, 374, -3, -1, 2, 415139642u},
      {2, 639, 238, -2, -2, 2, 1585885983u},
      {77, 639, 163, -2, -2, 2, 3492515638u},
      {123456789, 639, 391, -2, 2, 2, 3035584030u}}},
    {"from the left: vy, vx, y",
     11,
     1,
     2,
     {{1, 0, 374, 3, -1, 2, 415139642u},
      {2, 0, 238, 2, -2, 2, 1585885983u},
      {77, 0, 163, 2, -2, 2, 3492515638u},
      {123456789, 0, 391, 2, 2, 2, 3035584030u}}},
    {"stage 12: size, vy, vx, y",
     12,
     1,
     2,
     {{1, 639, 140, -3, 0, 4, 3884216597u},
      {2, 639, 235, -2, -1, 2, 3313746278u},
      {77, 639, 344, -2, -1, 4, 3478145313u},
      {123456789, 639, 394, -2, 2, 4, 1989317737u}}},
    {"stage 15: vy, fast vx, y",
     15,
     1,
     2,
     {{1, 639, 374, -6, -1, 2, 415139642u},
      {2, 639, 238, -6, -2, 2, 1585885983u},
      {77, 639, 163, -4, -2, 2, 3492515638u},
      {123456789, 639, 391, -5, 2, 2, 3035584030u}}},
    // The state is the one after all 40 obstacles, two draws each.
    {"stage 16 obstacles: y, then x",
     16,
     0,
     3,
     {{1, 547, 41, 0, 0, 2, 2380015889u},
      {2, 416, 45, 0, 0, 2, 3580116306u},
      {77, 146, 290, 0, 0, 2, 3393334365u},
      {123456789, 94, 299, 0, 0, 2, 382782245u}}},
    {"stage 7: y only",
     7,
     1,
     0,
     {{1, 639, 177, -1, 0, 2, 2745024u},
      {2, 639, 181, -1, 0, 2, 2959037u},
      {77, 639, 186, -1, 0, 2, 19010012u},
      {123456789, 639, 195, -1, 0, 2, 3016477572u}}},
};

TEST_F(StageTest, RandomSpawnsDrawInTheOrderWritten) {
    for (const DrawCase& c : drawCases) {
        SCOPED_TRACE(c.name);
        for (const Drawn& d : c.drawn) {
            SCOPED_TRACE(d.seed);
            // Must come before begin, which runs frame 0: stage 16 draws its obstacles in there,
            // and a later seed would miss them.
            seedRandom(d.seed);
            begin(c.stage);
            // For frame 0 begin has already spawned, and the first ring is in slot 0; for frame 1
            // the cursor is read before the call that fills its slot.
            int16_t slot = 0;
            if (c.frame == 1) {
                slot = game.ringCursor;
                game.runStageScript();
            }
            EXPECT_EQ(randomState, d.state) << "no other draw on this frame";
            EXPECT_EQ(game.ringX[slot], d.x);
            EXPECT_EQ(game.ringY[slot], d.y);
            EXPECT_EQ(game.ringVX[slot], d.vx);
            EXPECT_EQ(game.ringVY[slot], d.vy);
            EXPECT_EQ(game.ringSize[slot], d.size);
            EXPECT_EQ(game.ringType[slot], c.type);
        }
    }
}

TEST_F(StageTest, StageNineteenSpawnsTheTitleWordTwice) {
    begin(19);
    // ASSERT, since the loops below index both copies by this count; the 134 rings of the stage
    // table make it 67 points a copy.
    ASSERT_EQ(game.ringCount, 2 * TitleWordPointCount);
    for (int i = 0; i < TitleWordPointCount; ++i) {
        const WordPoint& p = TitleWordPoints[i];
        // The whole first copy fills the lower slots, offset by (500, 80), and the second follows
        // it, offset by (800, 250); the points are not spawned in pairs.
        EXPECT_EQ(game.ringX[i], p.x + 500) << i;
        EXPECT_EQ(game.ringY[i], p.y + 80) << i;
        EXPECT_EQ(game.ringX[TitleWordPointCount + i], p.x + 800) << i;
        EXPECT_EQ(game.ringY[TitleWordPointCount + i], p.y + 250) << i;
    }
    for (int slot = 0; slot < 2 * TitleWordPointCount; ++slot) {
        EXPECT_EQ(game.ringVX[slot], -1);
        EXPECT_EQ(game.ringVY[slot], 0);
        EXPECT_EQ(game.ringSize[slot], 2);
        EXPECT_EQ(game.ringType[slot], 0);
    }
}

TEST_F(StageTest, TheOpeningRingsStandInPlaceDuringReady) {
    begin(1);
    EXPECT_EQ(game.ringX[0], 500);
    EXPECT_EQ(game.ringY[0], 140);
    EXPECT_EQ(game.ringVX[0], -2);
    EXPECT_EQ(game.ringVY[0], -2);
    EXPECT_EQ(game.ringSize[0], 3);
    EXPECT_EQ(game.ringY[1], 240);
    EXPECT_EQ(game.ringSize[1], 4);
    EXPECT_EQ(game.ringY[2], 340);
    EXPECT_EQ(game.ringVY[2], 2);
    // One update short of the end of Ready nothing has moved; the next is the first of Play and
    // adds the velocity once: 500 - 2 = 498 and 140 - 2 = 138.
    steps(StateFrames - 1);
    EXPECT_EQ(game.ringX[0], 500);
    step();
    EXPECT_EQ(game.ringX[0], 498);
    EXPECT_EQ(game.ringY[0], 138);
}

} // namespace
