// The shot and ring tables: slots in rotation, motion at the edges, and the collision tests.
#include "game_test_support.h"

namespace {

using RingTableTest = GameTest;

// Each spawn takes the slot at the cursor and moves the cursor on, so types 0 to 5 land in slots 0
// to 5. Removing slot 1 lowers both counters; removing slot 3 lowers ringCount alone, because type
// 3 was never counted as a target.
TEST_F(RingTableTest, SlotsAreHandedOutInRotationAndCountersFollow) {
    begin(EmptyStage);
    for (int16_t type = 0; type <= 5; ++type) {
        EXPECT_EQ(spawnAt(100, 100, 0, 0, 2, type), type);
    }
    EXPECT_EQ(game.ringCount, 6);
    EXPECT_EQ(game.targetCount, 4) << "types 3 and 4 do not count";
    game.removeRing(1);
    game.removeRing(3);
    EXPECT_EQ(game.ringCount, 4);
    EXPECT_EQ(game.targetCount, 3);
    EXPECT_EQ(spawnAt(100, 100, 0, 0, 2, 0), 6) << "a freed slot waits for the cursor";
}

TEST_F(RingTableTest, AFullRingTableRefusesAndReusesAFreedSlotWhenTheCursorGetsThere) {
    begin(EmptyStage);
    for (int i = 0; i < RingSlots; ++i) {
        spawnAt(static_cast<int16_t>(i), 50, 1, 1, 2, 0);
    }
    ASSERT_EQ(game.ringCount, RingSlots);
    // Filling the last slot wraps the cursor to 0, where the refused spawn below starts its
    // search.
    EXPECT_EQ(game.ringCursor, 0);
    // A refused spawn returns -1 and must change nothing: not the counters, not the cursor, and
    // not slot 0, which it looked at first.
    EXPECT_EQ(spawnAt(7, 7, 7, 7, 3, 1), -1);
    EXPECT_EQ(game.ringCount, RingSlots);
    EXPECT_EQ(game.targetCount, RingSlots);
    EXPECT_EQ(game.ringCursor, 0);
    EXPECT_EQ(game.ringX[0], 0);
    EXPECT_EQ(game.ringSize[0], 2);

    game.removeRing(57);
    // The search runs on from slot 0 over the taken slots to 57, and the cursor ends just behind
    // the slot it found.
    EXPECT_EQ(spawnAt(7, 8, 9, 10, 3, 1), 57);
    EXPECT_EQ(game.ringCursor, 58);
    EXPECT_EQ(game.ringX[57], 7);
    EXPECT_EQ(game.ringY[57], 8);
    EXPECT_EQ(game.ringVX[57], 9);
    EXPECT_EQ(game.ringVY[57], 10);
    EXPECT_EQ(game.ringSize[57], 3);
    EXPECT_EQ(game.ringType[57], 1);
}

TEST_F(RingTableTest, ShotSlotsRotateAndAFullTableFiresNothing) {
    beginPlay(EmptyStage);
    for (int i = 0; i < 10; ++i) {
        game.fireShot();
    }
    // Slot 3 is free but behind the cursor, so the next shot still goes to slot 10.
    game.removeShot(3);
    EXPECT_EQ(game.shotCursor, 10);
    game.fireShot();
    EXPECT_NE(game.shotX[10], FreeShot) << "the cursor's slot first";
    EXPECT_EQ(game.shotX[3], FreeShot);
    // These ten take slots 11 to 19, then wrap, pass the taken slots 0 to 2 and end in slot 3.
    // That fills all 20 slots and leaves the cursor at 4.
    for (int i = 0; i < 10; ++i) {
        game.fireShot();
    }
    // 124 is the nose, 100 + 24. fireShot only places the shot; moving it is a separate step that
    // does not run here.
    EXPECT_EQ(game.shotX[3], 124) << "reused once the cursor has wrapped";
    EXPECT_EQ(game.shotCount, ShotSlots);
    EXPECT_EQ(game.shotCursor, 4);
    game.fireShot();
    EXPECT_EQ(game.shotCount, ShotSlots);
    EXPECT_EQ(game.shotCursor, 4);
}

// A new shot moves before the limit is tested: 588 + 24 + 8 = 620 stays, 589 + 24 + 8 = 621 is
// removed within the same update.
TEST_F(RingTableTest, ShotsBeyondSixHundredTwentyAreGoneBeforeTheyAreDrawn) {
    struct {
        int16_t playerX;
        bool alive;
    } const cases[] = {{588, true}, {589, false}};
    for (const auto& c : cases) {
        beginPlay(EmptyStage);
        game.playerX = c.playerX;
        step({Fire});
        EXPECT_EQ(game.shotCount, c.alive ? 1 : 0) << c.playerX;
    }
}

struct MoveCase {
    const char* name;
    int16_t x, y, vx, vy, size, type;
    // Checked for removed rings too: removal marks the slot through its size and leaves position
    // and speed as they were.
    int16_t endX, endY, endVX, endVY;
    bool alive;
};

const MoveCase moveCases[] = {
    {"size 5 down at 352 goes on", 500, 351, 0, 1, 5, 0, 500, 352, 0, 1, true},
    {"size 5 down at 353 bounces", 500, 352, 0, 1, 5, 0, 500, 353, 0, -1, true},
    {"size 5 up at 129 goes on", 500, 130, 0, -1, 5, 0, 500, 129, 0, -1, true},
    {"size 5 up at 128 bounces", 500, 129, 0, -1, 5, 0, 500, 128, 0, 1, true},
    {"size 1 past 480 bounces", 50, 477, 0, 1, 1, 0, 50, 478, 0, -1, true},
    {"size 1 touching 480 goes on", 50, 476, 0, 1, 1, 0, 50, 477, 0, 1, true},
    {"bounce keeps the speed and does not move back", 50, 470, 0, 5, 2, 0, 50, 475, 0, -5, true},
    {"still ring at 640 wraps to 0", 640, 100, 0, 0, 2, 0, 0, 100, 0, 0, true},
    {"moving right past 640 wraps", 638, 100, 3, 0, 2, 3, 1, 100, 3, 0, true},
    {"moving left below 0 wraps", 1, 100, -2, 0, 2, 4, 639, 100, -2, 0, true},
    {"still ring at 0 stays", 0, 100, 0, 0, 2, 0, 0, 100, 0, 0, true},
    {"flying in from the left is left alone", -50, 100, 2, 0, 2, 0, -48, 100, 2, 0, true},
    {"flying in from the right is left alone", 700, 100, -2, 0, 2, 0, 698, 100, -2, 0, true},
    {"flying in from below is left alone", 300, 600, 0, -1, 2, 0, 300, 599, 0, -1, true},
    {"flying in from above is left alone", 300, -50, 0, 1, 2, 0, 300, -49, 0, 1, true},
    {"spark at the right edge is removed", 638, 100, 2, 0, 1, Spark, 640, 100, 2, 0, false},
    {"spark at the left edge is removed", 2, 100, -4, 1, 1, Spark, -2, 101, -4, 1, false},
    {"spark bounces like any ring", 300, 3, -4, -2, 1, Spark, 296, 1, -4, 2, true},
};

// A ring moves first and is then tested with its radius. The edges differ: at the bottom size 5
// turns at 353 + 128 = 481 but not at 480, while at the top it already turns at 128 - 128 = 0.
// Only a ring heading outward is turned or wrapped, which lets rings fly in from beyond an edge.
// Sideways, 640 becomes 0 and -1 becomes 639, while a spark is removed there.
TEST_F(RingTableTest, BouncesAndWrapsAtTheEdgesAsTheyAreTested) {
    for (const MoveCase& c : moveCases) {
        SCOPED_TRACE(c.name);
        begin(EmptyStage);
        const int16_t slot = spawnAt(c.x, c.y, c.vx, c.vy, c.size, c.type);
        // Types 3 and 4 do not count, so the total after the spawn is taken as the base. A removed
        // spark lowers it by one.
        const int16_t targets = game.targetCount;
        game.moveRings();
        EXPECT_EQ(game.ringSize[slot] != FreeRing, c.alive);
        EXPECT_EQ(game.ringX[slot], c.endX);
        EXPECT_EQ(game.ringY[slot], c.endY);
        EXPECT_EQ(game.ringVX[slot], c.endVX);
        EXPECT_EQ(game.ringVY[slot], c.endVY);
        EXPECT_EQ(game.targetCount, c.alive ? targets : targets - 1);
    }
}

// After 30 moves of -2 the ring stands exactly on 640. A ring at rest there would wrap, but this
// one is heading inward and must go on to 638.
TEST_F(RingTableTest, ARingSpawnedBeyondTheRightEdgeFliesIn) {
    begin(EmptyStage);
    const int16_t slot = spawnAt(700, 240, -2, 0, 2, 0);
    for (int i = 0; i < 30; ++i) {
        game.moveRings();
    }
    EXPECT_EQ(game.ringX[slot], 640);
    game.moveRings();
    EXPECT_EQ(game.ringX[slot], 638);
}

struct ShotCase {
    const char* name;
    int16_t shotX;
    int16_t shotY;
    bool hits;
};

// A size-2 ring at (300, 240): its square runs from 284 to 316 both ways, bounds included.
const ShotCase shotCases[] = {
    {"top right corner", 316, 224, true}, {"bottom left corner", 284, 256, true},
    {"centre", 300, 240, true},           {"just right", 317, 240, false},
    {"just left", 283, 240, false},       {"just above", 300, 223, false},
    {"just below", 300, 257, false},      {"outside a corner", 317, 223, false},
};

// The ring's half-width of 16 is tested with both bounds included, so 284 and 316 hit while 283
// and 317 miss. The corners hit as well, which a test by distance would not give.
TEST_F(RingTableTest, AShotIsAPointTestedAgainstTheRingsSquare) {
    for (const ShotCase& c : shotCases) {
        SCOPED_TRACE(c.name);
        begin(EmptyStage);
        // Type 2 leaves no pieces, so a hit brings ringCount to exactly 0.
        spawnAt(300, 240, 0, 0, 2, 2);
        game.shotX[0] = c.shotX;
        game.shotY[0] = c.shotY;
        game.shotCount = 1;
        game.collideShots();
        EXPECT_EQ(game.shotX[0] == FreeShot, c.hits);
        EXPECT_EQ(game.ringCount, c.hits ? 0 : 1);
        EXPECT_EQ(game.combo, c.hits ? 1 : 0);
    }
}

TEST_F(RingTableTest, TheLowestSlotIsHitAndSparksLetTheShotPass) {
    begin(EmptyStage);
    // The cursor is moved to choose the slots: the first ring goes to slot 5, then the spark to 0
    // and the second ring to 1. All three lie under the shot, so only the search order decides
    // which is hit.
    game.ringCursor = 5;
    const int16_t upper = spawnAt(300, 240, 0, 0, 2, 2);
    game.ringCursor = 0;
    const int16_t spark = spawnAt(300, 240, 0, 0, 1, Spark);
    const int16_t lower = spawnAt(300, 240, 0, 0, 2, 2);
    ASSERT_EQ(spark, 0);
    ASSERT_EQ(lower, 1);
    game.shotX[0] = 300;
    game.shotY[0] = 240;
    game.shotCount = 1;
    game.collideShots();
    EXPECT_EQ(game.ringSize[spark], 1) << "shots pass through sparks";
    EXPECT_EQ(game.ringSize[lower], FreeRing);
    EXPECT_EQ(game.ringSize[upper], 2) << "a shot hits one ring only";
    EXPECT_EQ(game.shotCount, 0);
}

// Shots are handled one after the other against the current table. The first splits the size-3
// ring into four size-2 pieces at the same centre, and the second bursts one of them into five
// sparks. The hits score 10 and 40.
TEST_F(RingTableTest, ALaterShotCanHitThePiecesOfAnEarlierHitAtOnce) {
    begin(EmptyStage);
    spawnAt(400, 240, 0, 0, 3, 0);
    for (int16_t s = 0; s < 2; ++s) {
        game.shotX[s] = 400;
        game.shotY[s] = 240;
    }
    game.shotCount = 2;
    game.collideShots();
    EXPECT_EQ(game.shotCount, 0);
    EXPECT_EQ(game.combo, 2);
    EXPECT_EQ(game.score, 50u);
    EXPECT_EQ(game.ringCount, 3 + 5) << "three size-2 pieces and five sparks";
}

// The ship at (100, 240) against a ring of each size on the corner of its crash square.
TEST_F(RingTableTest, TheShipIsTestedAgainstTheCrashSquareOfEveryRing) {
    // These are not the drawn radii: a size-5 ring is drawn with radius 128 but crashes the ship
    // only within 64, while size 1 reaches 4 with a drawn radius of 3.
    constexpr int16_t CrashHalf[6] = {0, 4, 12, 24, 48, 64}; // by size, from the rules
    for (int16_t size = 1; size <= 5; ++size) {
        const int16_t h = CrashHalf[size];
        struct {
            int16_t x;
            int16_t y;
            bool crashes;
        } const spots[] = {
            {static_cast<int16_t>(100 + h), static_cast<int16_t>(240 - h), true},
            {static_cast<int16_t>(100 - h), static_cast<int16_t>(240 + h), true},
            {static_cast<int16_t>(101 + h), 240, false},
            {100, static_cast<int16_t>(239 - h), false},
        };
        for (const auto& spot : spots) {
            SCOPED_TRACE(testing::Message()
                         << "size " << size << " at " << spot.x << "," << spot.y);
            beginPlay(EmptyStage);
            spawnAt(spot.x, spot.y, 0, 0, size, Spark); // sparks crash the ship too
            game.collideShip();
            EXPECT_EQ(game.state, spot.crashes ? Crash : Play);
        }
    }
}

// The search has to stop at the first ring that touches the ship. Going on would cost a second
// life and draw a second set of debris.
TEST_F(RingTableTest, OneCrashEvenWhenSeveralRingsTouchTheShip) {
    beginPlay(EmptyStage);
    spawnAt(100, 240, 0, 0, 2, 0);
    spawnAt(100, 240, 0, 0, 3, 0);
    const uint32_t seed = randomState;
    game.collideShip();
    EXPECT_EQ(game.lives, 2);
    EXPECT_EQ(game.ringCount, 2) << "the ring that hit the ship stays";
    const uint32_t after = randomState;
    // Replays the generator from the state saved before the crash, with one x and one y draw for
    // each piece. Ending in the same state proves the number of draws without naming their values.
    seedRandom(seed);
    for (int i = 0; i < 2 * DebrisPieces; ++i) {
        nextRandom();
    }
    EXPECT_EQ(randomState, after) << "the draws of exactly one crash";
}

} // namespace
