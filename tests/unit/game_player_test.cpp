// The ship under the player's hands, the crash, and the states of an attempt.
#include <vector>

#include "game_test_support.h"

namespace {

struct MoveCase {
    const char* name;
    // An initializer_list does not own its elements. They live as long as the table at namespace
    // scope; a list copied out of a shorter-lived MoveCase would be left dangling.
    std::initializer_list<Button> held;
    // For the edge cases this is more than the way needs, so that refused steps are tried too: 173
    // steps reach 619, and the row runs 200.
    int updates;
    int16_t x;
    int16_t y;
};

// From the start point (100, 240); a step that would leave the range is refused whole.
const MoveCase moveCases[] = {
    {"left stops at 22", {Left}, 100, 22, 240},
    {"right stops at 619", {Right}, 200, 619, 240},
    {"up stops at 21", {Up}, 100, 100, 21},
    {"down stops at 459", {Down}, 100, 100, 459},
    {"left and right cancel", {Left, Right}, 10, 100, 240},
    {"up and down cancel", {Up, Down}, 10, 100, 240},
    {"axes are refused independently", {Right, Down}, 200, 619, 459},
    {"three steps a frame", {Left, Up}, 10, 70, 210},
};

using PlayerTest = GameTest;

// The ship moves 3 pixels an update, so it stops on the last multiple of 3 inside the range and is
// not pushed onto the limit: 100 - 26 * 3 = 22 and 240 + 73 * 3 = 459. Both axes are checked on
// their own, so a ship held at one edge still slides along it.
TEST_F(PlayerTest, MovementStaysInsideTheFieldByRefusingWholeSteps) {
    for (const MoveCase& c : moveCases) {
        SCOPED_TRACE(c.name);
        beginPlay(EmptyStage); // the first Play update has already run with nothing held
        steps(c.updates, c.held);
        EXPECT_EQ(game.playerX, c.x);
        EXPECT_EQ(game.playerY, c.y);
    }
}

struct FireCase {
    const char* name;
    const char* pattern; // per update from the first Play update: 'F' held, '-' not
    std::vector<int> firedOn;
};

const FireCase fireCases[] = {
    {"held fires every sixth frame", "FFFFFFFFFFFFFFFFFF", {0, 6, 12}},
    {"a one-frame release fires at once on the new press", "FFFF-FFFFFFF", {0, 5, 11}},
    {"a release right after a shot", "F-F-F-", {0, 2, 4}},
    {"nothing without the button", "------", {}},
};

// Each character of the pattern is one update, and a shot is recognised by a rise in shotCount. A
// release clears the wait: in the second case the shot at 0 would allow the next one at 6, but the
// gap at 4 lets the press at 5 fire.
TEST_F(PlayerTest, FireRepeatsEverySixthFrameAndAReleaseResetsIt) {
    for (const FireCase& c : fireCases) {
        SCOPED_TRACE(c.name);
        begin(EmptyStage);
        // One update short of the end of Ready, so that the first pattern character falls on the
        // first Play update.
        steps(StateFrames - 1);
        std::vector<int> fired;
        for (int frame = 0; c.pattern[frame] != '\0'; ++frame) {
            const int16_t before = game.shotCount;
            if (c.pattern[frame] == 'F') {
                step({Fire});
            } else {
                step();
            }
            // This works while no shot leaves the field in the same update. The longest pattern
            // has 18 updates, in which the first shot only gets to 124 + 18 * 8 = 268.
            if (game.shotCount > before) {
                fired.push_back(frame);
            }
        }
        EXPECT_EQ(fired, c.firedOn);
    }
}

// The shot starts 24 pixels ahead of the ship's centre and is moved by 8 in the same update, so
// firing has to come before the shots are moved.
TEST_F(PlayerTest, AShotLeavesTheNoseAndIsMovedInItsOwnUpdate) {
    begin(EmptyStage);
    steps(StateFrames - 1);
    step({Fire});
    ASSERT_EQ(game.shotCount, 1);
    EXPECT_EQ(game.shotX[0], 100 + 24 + 8);
    EXPECT_EQ(game.shotY[0], 240);
}

TEST_F(PlayerTest, AFullShotTableFiresNothingButRestartsTheCooldown) {
    beginPlay(EmptyStage);
    for (int16_t slot = 0; slot < ShotSlots; ++slot) {
        game.shotX[slot] = 300;
        game.shotY[slot] = 100;
    }
    game.shotCount = ShotSlots;
    game.fireCooldown = 0;
    // The button state only reaches the game through pollInput. controlPlayer is called directly,
    // without a whole update, so that no shot moves or hits and the table stays full.
    buttons.hold({Fire});
    pollInput();
    game.controlPlayer();
    EXPECT_EQ(game.shotCount, ShotSlots);
    // The wait restarts although nothing was fired. With 5 left, the next try comes on the sixth
    // frame, as after a real shot.
    EXPECT_EQ(game.fireCooldown, 5);
}

// The halving is an unsigned integer division, so 7 becomes 3 and the largest score becomes
// 2147483647. The debris comes from the shared random generator, so the number and order of draws
// matter to whatever draws next.
TEST_F(PlayerTest, ACrashHalvesTheScoreAndDrawsTheDebrisXThenY) {
    struct {
        uint32_t before;
        uint32_t after;
    } const scores[] = {{7, 3}, {0, 0}, {4294967295u, 2147483647u}};
    for (const auto& s : scores) {
        beginPlay(EmptyStage);
        game.score = s.before;
        game.combo = 4;
        seedRandom(1);
        game.crashShip();
        EXPECT_EQ(game.score, s.after);
        EXPECT_EQ(game.lives, 2);
        EXPECT_EQ(game.state, Crash);
        EXPECT_EQ(game.stateTimer, 0);
        EXPECT_EQ(game.combo, 4) << "the chain runs on through the crash";

        // From seed 1 the draws are 41, 18467, 6334, ...: piece 0 is at 41 % 301 - 150 = -109,
        // 18467 % 301 - 150 = -44; sixty draws in all.
        const int16_t x[DebrisPieces] = {-109, -137, 56,  -110, 23,  137,  -46,  -122, 136, -139,
                                         34,   140,  142, 114,  3,   -121, -128, -87,  -68, 29,
                                         -42,  -132, 65,  -59,  110, 113,  4,    21,   145, -12};
        const int16_t y[DebrisPieces] = {-44,  -138, -78,  11,  -67,  2,   122, 40,   53,  -132,
                                         6,    3,    -109, -96, -121, -96, -50, -104, -38, 112,
                                         -118, 83,   -1,   36,  96,   103, 99,  67,   -41, 26};
        // The third draw, 6334, gives 6334 % 301 - 150 = -137, which is x[1]. Drawing all x values
        // before the y values would put -44 there instead.
        for (int i = 0; i < DebrisPieces; ++i) {
            EXPECT_EQ(game.debrisX[i], x[i]) << i;
            EXPECT_EQ(game.debrisY[i], y[i]) << i;
        }
        EXPECT_EQ(randomState, 2198482029u) << "two draws per piece, no more";
    }
}

// The change to Play happens inside the 56th update, which then runs as a full Play update: the
// ship moves, a shot is fired, the script goes from frame 1 to 2 and the invulnerability timer
// drops from 90 to 89. Until then held buttons have no effect.
TEST_F(PlayerTest, ReadyLastsFiftySixUpdatesAndTheLastOneAlreadyPlays) {
    begin(0);
    EXPECT_EQ(game.state, Ready);
    EXPECT_EQ(game.stageFrame, 1u) << "enter ran frame 0 of the script";
    EXPECT_EQ(game.ringCount, 1);
    steps(StateFrames - 1, {Right, Fire});
    EXPECT_EQ(game.state, Ready);
    EXPECT_EQ(game.stateTimer, 55);
    EXPECT_EQ(game.playerX, 100);
    EXPECT_EQ(game.ringX[0], 500) << "rings stand still during Ready";
    EXPECT_EQ(game.invincibleTimer, 90);
    step({Right, Fire});
    EXPECT_EQ(game.state, Play);
    EXPECT_EQ(game.stageFrame, 2u);
    EXPECT_EQ(game.playerX, 103);
    EXPECT_EQ(game.shotCount, 1);
    EXPECT_EQ(game.invincibleTimer, 89);
}

// A still, uncounted ring on the start point crashes the ship whenever it is vulnerable.
TEST_F(PlayerTest, InvulnerabilityCrashRespawnAndGameOverTimings) {
    begin(EmptyStage);
    // Type 3 does not count toward clearing the stage, and with speed 0 the ring stays on the spot
    // where the ship also reappears.
    spawnAt(100, 240, 0, 0, 2, 3);
    steps(StateFrames - 1);

    for (int16_t life = 3; life >= 1; --life) {
        SCOPED_TRACE(life);
        // The first Play update (or the respawn update) and the 89 after it are safe.
        steps(90);
        ASSERT_EQ(game.state, Play);
        EXPECT_EQ(game.invincibleTimer, 0);
        game.score = 100;
        step(); // the 91st update tests the ship
        ASSERT_EQ(game.state, Crash);
        EXPECT_EQ(game.lives, life - 1);
        EXPECT_EQ(game.score, 50u);
        if (life > 1) {
            // Leaves the wait one update short of its end. The respawn is then the first of the 90
            // updates at the top of the loop, just as the first Play update is for the first life.
            steps(StateFrames - 1);
            EXPECT_EQ(game.state, Crash);
            EXPECT_EQ(game.stateTimer, 55);
        }
    }
    // After the last ship, 56 updates to Over and 56 more to the stage select.
    steps(StateFrames - 1);
    EXPECT_EQ(game.state, Crash);
    step();
    EXPECT_EQ(game.state, Over);
    EXPECT_EQ(game.stateTimer, 0);
    const uint32_t frameAtOver = game.stageFrame;
    steps(StateFrames - 1);
    EXPECT_EQ(pendingScene, nullptr);
    EXPECT_EQ(game.stageFrame, frameAtOver) << "the script does not run in Over";
    step();
    EXPECT_EQ(pendingScene, &select);
}

TEST_F(PlayerTest, RespawnPutsTheShipBackAndEndsTheChain) {
    begin(EmptyStage);
    spawnAt(100, 240, 0, 0, 2, 3);
    steps(StateFrames - 1 + 91);
    ASSERT_EQ(game.state, Crash);
    game.combo = 3;
    // After the 56 updates of the wait 44 would be left, so a zero at the end can only come from
    // the respawn itself.
    game.comboTimer = 100; // would outlast the crash wait
    game.playerX = 300;    // the ship stays where it was hit until the respawn
    steps(StateFrames - 1, {Left, Fire});
    EXPECT_EQ(game.playerX, 300) << "no control during the crash";
    EXPECT_EQ(game.shotCount, 0);
    step({Left, Fire});
    EXPECT_EQ(game.state, Play);
    EXPECT_EQ(game.playerX, 100) << "the respawn update does not move the ship";
    EXPECT_EQ(game.playerY, 240);
    EXPECT_EQ(game.combo, 0);
    EXPECT_EQ(game.comboTimer, 0);
    // The respawn sets 90 and the same update counts it down. 89 is odd, which draw treats as
    // hidden.
    EXPECT_EQ(game.invincibleTimer, 89) << "first drawn hidden";
    EXPECT_EQ(game.lives, 2);
    step({Left, Fire});
    EXPECT_EQ(game.playerX, 97);
    EXPECT_EQ(game.shotCount, 1);
}

// The ring is gone during the whole of Ready, yet the stage is cleared only by the first Play
// update, as stateTimer at 0 after 56 updates shows. Clear then waits 56 updates and hands the
// stage, score and highest combo to the result scene.
TEST_F(PlayerTest, ClearHandsTheAttemptToTheResultAfterFiftySixUpdates) {
    begin(0);
    game.removeRing(0); // as if shot down: nothing that counts is left
    game.score = 1234;
    game.maxCombo = 7;
    steps(StateFrames);
    ASSERT_EQ(game.state, Clear) << "cleared at the end of the first Play update";
    EXPECT_EQ(game.stateTimer, 0);
    EXPECT_EQ(game.stageFrame, 2u);
    steps(StateFrames - 1);
    EXPECT_EQ(pendingScene, nullptr);
    EXPECT_EQ(game.stageFrame, 2u) << "the time stands still in Clear";
    step();
    EXPECT_EQ(pendingScene, &result);
    EXPECT_EQ(result.stage, 0);
    EXPECT_EQ(result.finalValues[Score], 1234u);
    EXPECT_EQ(result.finalValues[MaxCombo], 7u);
}

TEST_F(PlayerTest, ShotsInFlightDuringACrashCanStillClearTheStage) {
    beginPlay(EmptyStage);
    // The test places its ring by hand, so it marks the script as finished itself; an attempt is
    // cleared only when nothing more is to come.
    game.spawnDone = 1;
    spawnAt(400, 240, 0, 0, 2, 2);
    // The move of 8 takes the shot to 388, inside the ring's square of 384 to 416. A type-2 ring
    // leaves no pieces, so this one hit empties the field. The 10 points stay whole because the
    // crash came before the hit.
    game.shotX[0] = 380;
    game.shotY[0] = 240;
    game.shotCount = 1;
    game.crashShip();
    step();
    EXPECT_EQ(game.state, Clear);
    EXPECT_EQ(game.lives, 2);
    EXPECT_EQ(game.score, 10u);
}

// Shots are tested before the ship, so the 10 points are there to be halved. Clear then replaces
// Crash only if a ship is left: with 3 lives the stage ends in Clear, with 1 the state stays
// Crash.
TEST_F(PlayerTest, ACrashInTheUpdateThatTakesTheLastRingStillEndsInClear) {
    struct {
        int16_t lives;
        int16_t endState;
    } const cases[] = {{3, Clear}, {1, Crash}};
    for (const auto& c : cases) {
        beginPlay(EmptyStage);
        game.spawnDone = 1;
        game.lives = c.lives;
        game.invincibleTimer = 0;
        spawnAt(400, 240, 0, 0, 2, 2); // counts, and the shot takes it
        spawnAt(100, 240, 0, 0, 2, 3); // on the ship
        game.shotX[0] = 380;
        game.shotY[0] = 240;
        game.shotCount = 1;
        step();
        EXPECT_EQ(game.lives, c.lives - 1);
        EXPECT_EQ(game.score, 5u) << "10 for the hit, halved by the crash";
        EXPECT_EQ(game.state, c.endState);
    }
}

TEST_F(PlayerTest, EscapeReturnsToTheStageSelectFromAnyState) {
    begin(3);
    game.onEscape();
    EXPECT_EQ(pendingScene, &select);
}

TEST_F(PlayerTest, StartStageResetsTheScriptAndAsksForTheGameScene) {
    // Leftovers from an earlier attempt. startStage resets the script and requests the scene; the
    // remaining state is reset on entering.
    game.stageFrame = 77;
    game.spawnDone = 1;
    game.startStage(12);
    EXPECT_EQ(game.stage, 12);
    EXPECT_EQ(game.stageFrame, 0u);
    EXPECT_EQ(game.spawnDone, 0);
    EXPECT_EQ(pendingScene, &game);
}

TEST_F(PlayerTest, EnterStartsAFreshAttempt) {
    game.score = 99;
    game.shownScore = 99;
    game.maxCombo = 9;
    game.lives = 1;
    // A used slot outside the reach of the cursor's first steps, to show that the whole shot table
    // is freed along with the counter.
    game.shotX[4] = 200;
    game.shotCount = 1;
    begin(1);
    EXPECT_EQ(game.state, Ready);
    EXPECT_EQ(game.stateTimer, 0);
    EXPECT_EQ(game.lives, 3);
    EXPECT_EQ(game.score, 0u);
    EXPECT_EQ(game.shownScore, 0u);
    EXPECT_EQ(game.maxCombo, 0);
    EXPECT_EQ(game.combo, 0);
    EXPECT_EQ(game.shotCount, 0);
    EXPECT_EQ(game.shotX[4], FreeShot);
    // Frame 0 of the script has already run on entering, so the rings of stage 1 are in place and
    // counted after the reset.
    EXPECT_EQ(game.ringCount, 3);
    EXPECT_EQ(game.targetCount, 3);
    EXPECT_EQ(game.fireCooldown, 0);
}

} // namespace
