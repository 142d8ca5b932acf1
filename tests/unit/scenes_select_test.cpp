/*
 * Tests the stage selection screen: cursor, highlight, best scores and drawing. A frame reads
 * fresh presses, moves the cursor over a grid of five columns and four rows, may start the chosen
 * stage, then eases the highlight toward the cursor's cell and advances the orbit phase. The
 * cursor and scores outlive a visit, while enter puts the highlight on the cursor's cell at rest.
 * The drawing tests skip enter and set the fields that draw reads.
 */
#include <gtest/gtest.h>

#include "game/game_scene.h"
#include "scenes/select_scene.h"
#include "scenes_test_support.h"

namespace {

class SelectSceneTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        selectScene = &select;
        // Fire hands the stage to this object and requests it as the next scene; the tests read
        // its stage and do not enter it.
        gameScene = &game;
    }
    void TearDown() override {
        if (entered) {
            select.leave();
        }
        SceneTest::TearDown();
    }
    // One visit at a time, as the shell makes them.
    void visit() {
        if (entered) {
            select.leave();
        }
        select.enter();
        entered = true;
    }
    // Enters with the cursor on a stage and the input at rest.
    void enterAt(int16_t stage) {
        // Must come before visit, because enter places the highlight by the cursor. Set
        // afterwards, the highlight would start on the old cell and be in motion.
        select.cursor = stage;
        visit();
        clearInput();
        buttons.release();
        pendingScene = nullptr;
    }
    void frameWith(const std::vector<Button>& held) {
        buttons.hold(held);
        select.frame();
    }
    SelectScene select;
    GameScene game{};
    bool entered = false;
};

TEST_F(SelectSceneTest, StartsAtStageZeroAtRestWithEmptyScores) {
    visit();
    EXPECT_EQ(select.cursor, 0);
    EXPECT_EQ(select.highlightX, 0);
    EXPECT_EQ(select.highlightY, 80);
    EXPECT_EQ(select.highlightVX, 0);
    EXPECT_EQ(select.highlightVY, 0);
    EXPECT_EQ(select.orbitPhase, 0);
    for (int16_t s = 0; s < StageCount; ++s) {
        EXPECT_EQ(select.bestScore(s), 0u);
    }
}

TEST_F(SelectSceneTest, CursorMovesOnFreshPressesAndClampsOnce) {
    struct Case {
        int16_t from;
        std::vector<Button> pressed;
        int16_t to;
    };
    // Left and Right count 1, Up and Down 5; the moves are added up and the sum is clamped once to
    // 0..19. From 0, Up with Right gives -4 and so 0, where clamping after each move would end on
    // 1. From 17, Down gives 22 and so 19, not a refused move.
    const Case cases[] = {
        {3, {Up}, 0},
        {17, {Down}, 19},
        {4, {Right}, 5},
        {5, {Left}, 4},
        {0, {Left}, 0},
        {0, {Up}, 0},
        {19, {Right}, 19},
        {19, {Down}, 19},
        {9, {Down}, 14},
        {12, {Up}, 7},
        {2, {Left, Right}, 2},
        {2, {Up, Down}, 2},
        {0, {Left, Right}, 0},
        {19, {Left, Right}, 19},
        {0, {Up, Right}, 0},
        {3, {Up, Left, Right, Down}, 3},
        {18, {Right, Down}, 19},
        {7, {Right, Down}, 13},
        {1, {Up, Down, Right}, 2},
        {6, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        enterAt(c.from);
        frameWith(c.pressed);
        EXPECT_EQ(select.cursor, c.to);
        EXPECT_EQ(pendingScene, nullptr);
    }
}

TEST_F(SelectSceneTest, FireStartsTheStageTheCursorHasJustMovedTo) {
    struct Case {
        int16_t from;
        std::vector<Button> pressed;
        int16_t started;
    };
    const Case cases[] = {
        {0, {Fire}, 0},     {4, {Fire, Right}, 5},         {17, {Fire, Down}, 19},
        {3, {Fire, Up}, 0}, {12, {Fire, Left, Right}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        enterAt(c.from);
        // A value no stage has, so that the case starting stage 0 proves the stage was really set.
        game.stage = -1;
        frameWith(c.pressed);
        EXPECT_EQ(pendingScene, &game);
        EXPECT_EQ(game.stage, c.started);
        EXPECT_EQ(select.cursor, c.started);
        // The frame of the press still runs the rest of the update.
        EXPECT_EQ(select.orbitPhase, 1);
    }
}

TEST_F(SelectSceneTest, HeldButtonsActOnceAndNeedANewPress) {
    enterAt(0);
    for (int k = 0; k < 5; ++k) {
        frameWith({Right});
    }
    EXPECT_EQ(select.cursor, 1);
    frameWith({});
    frameWith({Right});
    EXPECT_EQ(select.cursor, 2);
    // A second button pressed while the first stays held is still a fresh press.
    frameWith({Right, Down});
    EXPECT_EQ(select.cursor, 7);
    // Fire is fresh although the other two stay held, and those do not move the cursor again: it
    // is stage 7 that starts.
    frameWith({Right, Down, Fire});
    frameWith({Right, Down, Fire});
    EXPECT_EQ(select.cursor, 7);
    EXPECT_EQ(game.stage, 7);
}

TEST_F(SelectSceneTest, HighlightEasesFromStageZeroToOne) {
    enterAt(0);
    // The moves grow by 2 a frame from 2 to 14, then shrink again to 2, which lands on 128 without
    // passing it. The frame of the press already makes the first move.
    const int16_t expectedX[] = {2,  6,   12,  20,  30,  42,  56,  68,  78, 88,
                                 96, 104, 110, 116, 120, 124, 126, 128, 128};
    frameWith({Right});
    for (size_t k = 0; k < std::size(expectedX); ++k) {
        SCOPED_TRACE(k + 1);
        if (k > 0) {
            frameWith({});
        }
        EXPECT_EQ(select.highlightX, expectedX[k]);
        EXPECT_EQ(select.highlightY, 80);
        EXPECT_EQ(select.highlightVY, 0);
        EXPECT_EQ(select.highlightVX % 2, 0);
    }
    // Once there, the highlight must stay put: any speed left over would carry it off the cell
    // again.
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(select.highlightX, 128);
        EXPECT_EQ(select.highlightVX, 0);
        frameWith({});
    }
}

TEST_F(SelectSceneTest, HighlightSettlesFromStageZeroToNineteenInFortyFrames) {
    enterAt(0);
    // Set after enterAt, so the highlight still starts from stage 0. Stage 19 is column 4, row 3:
    // x = 4 * 128 = 512, y = 80 + 3 * 100 = 380.
    select.cursor = 19; // the far corner, as no single press reaches it
    int16_t furthestX = 0;
    for (int frames = 1; frames <= 60; ++frames) {
        select.frame();
        furthestX = std::max(furthestX, select.highlightX);
        const bool atRest = select.highlightX == 512 && select.highlightY == 380 &&
                            select.highlightVX == 0 && select.highlightVY == 0;
        // Checked in both directions: not at rest in any frame before the 40th, and at rest from
        // then on.
        EXPECT_EQ(atRest, frames >= 40) << "after frame " << frames;
    }
    // On this longer way x overshoots by 2 and comes back.
    EXPECT_EQ(furthestX, 514);
}

TEST_F(SelectSceneTest, OrbitPhaseWrapsEveryThirtyFrames) {
    enterAt(0);
    for (int frames = 1; frames <= 65; ++frames) {
        select.frame();
        ASSERT_EQ(select.orbitPhase, frames % 30);
    }
}

TEST_F(SelectSceneTest, ReturnFindsCursorAndScoresKeptAndHighlightAtRest) {
    enterAt(7);
    frameWith({Down});
    frameWith({Right});
    select.setBestScore(13, 4321);
    select.setBestScore(0, 4294967295u);
    // The presses went from 7 to 12 to 13, and the highlight was still on its way. The new visit
    // puts it straight on cell 13: 3 * 128 = 384, 80 + 2 * 100 = 280.
    visit();
    EXPECT_EQ(select.cursor, 13);
    EXPECT_EQ(select.highlightX, 384);
    EXPECT_EQ(select.highlightY, 280);
    EXPECT_EQ(select.highlightVX, 0);
    EXPECT_EQ(select.highlightVY, 0);
    EXPECT_EQ(select.orbitPhase, 0);
    EXPECT_EQ(select.bestScore(13), 4321u);
    EXPECT_EQ(select.bestScore(0), 4294967295u);
    // Rest is held from the first frame.
    frameWith({});
    EXPECT_EQ(select.highlightX, 384);
    EXPECT_EQ(select.highlightY, 280);
}

class SelectDrawingTest : public DrawingSceneTest {
  protected:
    void SetUp() override {
        DrawingSceneTest::SetUp();
        // A null ball or digit picture keeps that part out of the lit pixels, so each test sees
        // only what it supplies.
        select.selectSurface = blackBackground();
        select.ballSurface = nullptr;
        select.digitSurface = nullptr;
        select.orbitPhase = 0;
        select.highlightX = 0;
        select.highlightY = 80;
    }
    SelectScene select;
};

TEST_F(SelectDrawingTest, HighlightBallsCircleTheRectangleAtTheHighlight) {
    select.ballSurface = dot();
    // On cell 7 (256, 180), phase 10: a = 59 * 10 / 30 = 19, b = 45 * 10 / 30 = 15.
    select.highlightX = 256;
    select.highlightY = 180;
    select.orbitPhase = 10;
    select.draw();
    // The rectangle is 118 x 90, with two balls a side, half a side apart: along the top at 256 +
    // 19 = 275 and 275 + 59 = 334, along the bottom, running the other way, at 374 - 19 = 355 and
    // 296.
    const std::set<Pixel> expected{{275, 180}, {355, 270}, {256, 255}, {374, 195},
                                   {334, 180}, {296, 270}, {256, 210}, {374, 240}};
    EXPECT_EQ(litPixels(), expected);

    // Phase 29 truncates: a = 57, b = 43.
    select.orbitPhase = 29;
    select.draw();
    const std::set<Pixel> late{{313, 180}, {317, 270}, {256, 227}, {374, 223},
                               {372, 180}, {258, 270}, {256, 182}, {374, 268}};
    // An exact match also shows that draw repaints the background, since the balls of phase 10 are
    // gone.
    EXPECT_EQ(litPixels(), late);
}

TEST_F(SelectDrawingTest, BestScoresEndAtTheCellsRightEdge) {
    // An all-lit strip of ten 10 x 20 glyphs shows where each digit lands.
    select.digitSurface = solidSurface(100, 20, 0xFFFF);
    select.setBestScore(19, 4294967295u);
    select.setBestScore(6, 12345);
    select.draw();
    std::set<Pixel> expected;
    for (int16_t s = 0; s < StageCount; ++s) {
        // Five cells a row, 128 apart from x 0; rows 100 apart from y 80.
        const CellCorner c{static_cast<int16_t>(128 * (s % 5)),
                           static_cast<int16_t>(80 + 100 * (s / 5))};
        const int digits = s == 19 ? 10 : (s == 6 ? 5 : 1);
        // Numbers end 115 right of the cell's corner and start 70 below it. For stage 6 at (128,
        // 180), 12345 runs from 128 + 115 - 50 = 193, at y 250. A stage without a score shows a
        // single 0.
        const std::set<Pixel> number = box(c.x + 115 - 10 * digits, c.y + 70, 10 * digits, 20);
        expected.insert(number.begin(), number.end());
    }
    EXPECT_EQ(litPixels(), expected);
    // Spot checks from the layout: a lone 0 at cx + 105, ten digits from cx + 15.
    EXPECT_TRUE(litPixels().count({105, 150}));
    EXPECT_FALSE(litPixels().count({104, 150}));
    // Stage 19 has its corner at (512, 380), so ten digits start at 512 + 15 = 527, y 450; the
    // pixel to the left must stay dark.
    EXPECT_TRUE(litPixels().count({527, 450}));
    EXPECT_FALSE(litPixels().count({526, 450}));
}

} // namespace
