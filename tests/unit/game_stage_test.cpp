// The stage scripts: how many rings each stage spawns, when it is done, and the random draws.
#include "game/title_word.h"
#include "game_test_support.h"

namespace {

using StageTest = GameTest;

struct StageCase {
    int16_t stage;
    int16_t rings;
    int16_t targets; // of those, the ones of types 0, 1, 2 and 5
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
        uint32_t doneAt = game.spawnDone != 0 ? 0 : UINT32_MAX;
        for (int i = 0; i < 1000; ++i) {
            const int16_t before = game.ringCount;
            const uint32_t f = game.stageFrame;
            game.runStageScript();
            EXPECT_EQ(game.stageFrame, f + 1);
            if (doneAt == UINT32_MAX && game.spawnDone != 0) {
                doneAt = f;
            }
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
        EXPECT_EQ(game.stageFrame, 701u);
    }
}

TEST_F(StageTest, StageSevenStartsOnTheFirstPlayFrame) {
    begin(7);
    EXPECT_EQ(game.ringCount, 0);
    steps(StateFrames);
    EXPECT_EQ(game.ringCount, 1);
    EXPECT_EQ(game.ringSize[0], 2);
    EXPECT_GE(game.ringY[0], 136);
    EXPECT_LE(game.ringY[0], 375);
    EXPECT_EQ(game.ringX[0], 638) << "spawned at 639 and moved in the same update";
}

TEST_F(StageTest, StageEighteenSpawnsItsLastRingOnTheFrameThatEndsIt) {
    begin(18);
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
    for (uint32_t shared : {1u, 69u, 137u, 205u, 273u, 341u}) {
        begin(14);
        while (game.stageFrame < shared) {
            game.runStageScript();
        }
        const int16_t before = game.ringCount;
        const int16_t first = game.ringCursor;
        game.runStageScript();
        ASSERT_EQ(game.ringCount, before + 2) << shared;
        EXPECT_EQ(game.ringType[first], 3);
        EXPECT_EQ(game.ringSize[first], 2);
        EXPECT_EQ(game.ringType[first + 1], 2);
        EXPECT_EQ(game.ringSize[first + 1], 3);
    }
}

struct DrawCase {
    const char* name;
    int16_t stage;
    uint32_t frame; // 0 or 1; frame 0 of these stages draws nothing but stage 16's obstacles
    int16_t x;      // the fixed x, or -1 when it is drawn
    int16_t size;   // the fixed size, or -1 when it is drawn
    int16_t type;
    // The draws in the order the spawn makes them, turned into the ring's attributes.
    void (*expect)(int16_t& x, int16_t& y, int16_t& vx, int16_t& vy, int16_t& size);
};

int r(int n) {
    return nextRandom() % n;
}

const DrawCase drawCases[] = {
    {"from the right: vy, vx, y", 10, 1, 639, 2, 2,
     [](int16_t&, int16_t& y, int16_t& vx, int16_t& vy, int16_t&) {
         vy = static_cast<int16_t>(r(5) - 2);
         vx = static_cast<int16_t>(-2 - r(2));
         y = static_cast<int16_t>(40 + r(400));
     }},
    {"from the left: vy, vx, y", 11, 1, 0, 2, 2,
     [](int16_t&, int16_t& y, int16_t& vx, int16_t& vy, int16_t&) {
         vy = static_cast<int16_t>(r(5) - 2);
         vx = static_cast<int16_t>(2 + r(2));
         y = static_cast<int16_t>(40 + r(400));
     }},
    {"stage 12: size, vy, vx, y", 12, 1, 639, -1, 2,
     [](int16_t&, int16_t& y, int16_t& vx, int16_t& vy, int16_t& size) {
         size = static_cast<int16_t>(2 + r(3));
         vy = static_cast<int16_t>(r(5) - 2);
         vx = static_cast<int16_t>(-2 - r(3));
         y = static_cast<int16_t>(40 + r(400));
     }},
    {"stage 15: vy, fast vx, y", 15, 1, 639, 2, 2,
     [](int16_t&, int16_t& y, int16_t& vx, int16_t& vy, int16_t&) {
         vy = static_cast<int16_t>(r(5) - 2);
         vx = static_cast<int16_t>(-4 - r(3));
         y = static_cast<int16_t>(40 + r(400));
     }},
    {"stage 16 obstacles: y, then x", 16, 0, -1, 2, 3,
     [](int16_t& x, int16_t& y, int16_t& vx, int16_t& vy, int16_t&) {
         y = static_cast<int16_t>(r(480));
         x = static_cast<int16_t>(r(640));
         vx = 0;
         vy = 0;
     }},
    {"stage 7: y only", 7, 1, 639, 2, 0,
     [](int16_t&, int16_t& y, int16_t& vx, int16_t& vy, int16_t&) {
         y = static_cast<int16_t>(136 + r(240));
         vx = -1;
         vy = 0;
     }},
};

TEST_F(StageTest, RandomSpawnsDrawInTheOrderWritten) {
    for (const DrawCase& c : drawCases) {
        SCOPED_TRACE(c.name);
        for (uint32_t seed : {1u, 2u, 77u, 123456789u}) {
            seedRandom(seed);
            begin(c.stage);
            int16_t slot = 0;
            if (c.frame == 1) {
                slot = game.ringCursor;
                game.runStageScript();
            }
            const uint32_t after = randomState;

            seedRandom(seed);
            int16_t x = c.x;
            int16_t y = 0;
            int16_t vx = 0;
            int16_t vy = 0;
            int16_t size = c.size;
            c.expect(x, y, vx, vy, size);
            if (c.frame == 1) {
                EXPECT_EQ(randomState, after) << "no other draw on this frame";
            }
            EXPECT_EQ(game.ringX[slot], x);
            EXPECT_EQ(game.ringY[slot], y);
            EXPECT_EQ(game.ringVX[slot], vx);
            EXPECT_EQ(game.ringVY[slot], vy);
            EXPECT_EQ(game.ringSize[slot], size);
            EXPECT_EQ(game.ringType[slot], c.type);
        }
    }
}

TEST_F(StageTest, StageNineteenSpawnsTheTitleWordTwice) {
    begin(19);
    ASSERT_EQ(game.ringCount, 2 * TitleWordPointCount);
    for (int i = 0; i < TitleWordPointCount; ++i) {
        const WordPoint& p = TitleWordPoints[i];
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
    steps(StateFrames - 1);
    EXPECT_EQ(game.ringX[0], 500);
    step();
    EXPECT_EQ(game.ringX[0], 498);
    EXPECT_EQ(game.ringY[0], 138);
}

} // namespace
