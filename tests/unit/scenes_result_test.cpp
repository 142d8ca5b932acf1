/*
 * Tests the result screen in three layers: the counting rule alone, the scene run frame by frame
 * with held buttons, and the pixels it draws. A result goes in through showResult, which works out
 * the final values and asks for the scene; enter then zeroes the tally, and each frame moves one
 * row's shown value toward its final one. The step counter names the row being counted, 0 to 5,
 * and is 6 when all are done. Best scores live in the select scene, which the result scene reaches
 * through a shared global.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes_test_support.h"

namespace {

// The powers of 77 from 0 to 5 added up, 2742399738: the largest amount one call can add. The next
// power, 77^6, no longer fits 32 bits.
constexpr uint32_t TopSum = 1u + 77u + 5929u + 456533u + 35153041u + 2706784157u;

TEST(ResultCountUp, CountsFastFarAwayAndEndsExactlyOnTheTarget) {
    struct Case {
        uint32_t target;
        uint32_t first; // after one call from 0
        int callsToReach;
    };
    // One call adds 1, then 77, then 5929 and so on, for as long as the next power still fits
    // below or on the target. Toward 100 that is 78 once and then 22 ones, 23 calls; toward 77 the
    // 1 leaves only 76, so 77 is not added and it takes 77 calls. The full range takes 1 call of
    // TopSum, 43 of 35615581, 45 of 462540, 47 of 6007, 12 of 78 and 9 of 1, which makes 157.
    const Case cases[] = {
        {100, 78, 23},
        {1000, 78, 76},
        {1 + 77 + 5929, 1 + 77 + 5929, 1},
        {4294967295u, TopSum, 157},
        {1, 1, 1},
        {77, 1, 77},
        {78, 78, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        uint32_t shown = ResultScene::countUp(c.target, 0);
        EXPECT_EQ(shown, c.first);
        int calls = 1;
        // The limit of 1000 turns a count that misses its target into a failure instead of an
        // endless loop.
        while (shown != c.target && calls < 1000) {
            const uint32_t next = ResultScene::countUp(c.target, shown);
            // Each call must move up and may not pass the target, since the scene ends a row when
            // the two are equal.
            ASSERT_GT(next, shown);
            ASSERT_LE(next, c.target);
            shown = next;
            ++calls;
        }
        EXPECT_EQ(calls, c.callsToReach);
        EXPECT_EQ(ResultScene::countUp(c.target, c.target), c.target);
    }
}

TEST(ResultCountUp, TowardAThousandGoesBySeventyEightsThenOnes) {
    uint32_t shown = 0;
    for (int k = 1; k <= 12; ++k) {
        shown = ResultScene::countUp(1000, shown);
        ASSERT_EQ(shown, 78u * static_cast<uint32_t>(k));
    }
    shown = ResultScene::countUp(1000, shown);
    // 12 * 78 = 936 leaves 64 to go, too little for another 78, so the count slows to ones.
    EXPECT_EQ(shown, 937u);
}

TEST(ResultCountUp, NearTheTopOfTheRangeNeverWraps) {
    // Only 5 are left, so one call adds 1. A sum taken past the target before comparing would wrap
    // to a small number here and look as if it still fitted.
    EXPECT_EQ(ResultScene::countUp(4294967295u, 4294967290u), 4294967295u - 4u);
    EXPECT_EQ(ResultScene::countUp(4294967295u, 4294967294u), 4294967295u);
    EXPECT_EQ(ResultScene::countUp(4294967295u, 4294967295u - 78u), 4294967295u);
    // A value above the target is left alone.
    EXPECT_EQ(ResultScene::countUp(10, 4294967295u), 4294967295u);
    EXPECT_EQ(ResultScene::countUp(0, 5), 5u);
}

class ResultSceneTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The scene finds the best scores, and its own address for the switch, through these
        // globals, so they must point at the fixture's objects before showResult is called.
        selectScene = &select;
        resultScene = &result;
    }
    void TearDown() override {
        if (entered) {
            result.leave();
        }
        SceneTest::TearDown();
    }
    // showResult and the switch the shell would make; the input starts at rest.
    void clear(int16_t stage, uint32_t score, int16_t maxCombo, uint32_t frameCount) {
        result.showResult(stage, score, maxCombo, frameCount);
        // There is no shell here to act on the request, so it is checked and cleared by hand.
        // Later checks for a null pendingScene rely on this.
        ASSERT_EQ(pendingScene, &result);
        pendingScene = nullptr;
        // A test may call clear several times; the earlier visit is left first so that enter and
        // leave stay paired.
        if (entered) {
            result.leave();
        }
        result.enter();
        entered = true;
        clearInput();
        buttons.release();
    }
    void frameWith(const std::vector<Button>& held) {
        buttons.hold(held);
        result.frame();
    }
    // Finishes rows with fresh Fire presses until the given step is next to count; the frames
    // in between count the earlier rows only.
    void skipTo(int16_t step) {
        while (result.step < step) {
            // The empty frame releases Fire, without which the next press would not be a fresh
            // one. It also counts, and may finish a row by itself, so the step is looked at again
            // before Fire is pressed; otherwise the press could finish the very row the caller
            // wants untouched.
            frameWith({});
            if (result.step < step) {
                frameWith({Fire});
            }
        }
    }
    SelectScene select;
    ResultScene result;
    bool entered = false;
};

TEST_F(ResultSceneTest, ShowResultWorksOutBonusesInUnsigned32Bits) {
    struct Case {
        uint32_t score;
        int16_t maxCombo;
        uint32_t frames;
        uint32_t seconds, comboBonus, timeBonus, total;
    };
    // Seconds are frames / 30, the combo bonus is 5 * combo^3 and the time bonus is 300000000 /
    // frames, all in whole numbers. For the first case: 600 / 30 = 20, 5 * 8 = 40, 300000000 / 600
    // = 500000, and 500 + 40 + 500000 = 500540. Above 300000000 frames the time bonus is 0.
    const Case cases[] = {
        {500, 2, 600, 20, 40, 500000, 500540},
        {0, 0, 1, 0, 0, 300000000, 300000000},
        {7, 1, 29, 0, 5, 10344827, 10344839},
        // 1291 cubed no longer fits a signed 32-bit value; 2000 wraps 5 * 2000^3 modulo 2^32.
        {0, 1291, 300000001, 10000000, 2168491263u, 0, 2168491263u},
        {0, 2000, 4294967295u, 143165576, 1345294336u, 0, 1345294336u},
        {32767, 32767, 3, 0, 1074233339u, 100000000, 1174266106u},
        // The sum wraps too.
        {4294967295u, 1, 300000000, 10000000, 5, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " " << c.maxCombo << " " << c.frames);
        // Cleared for each case, so that a request left by the one before can't satisfy the check.
        pendingScene = nullptr;
        result.showResult(11, c.score, c.maxCombo, c.frames);
        EXPECT_EQ(pendingScene, &result);
        EXPECT_EQ(result.stage, 11);
        EXPECT_EQ(result.finalValues[MaxCombo], static_cast<uint32_t>(c.maxCombo));
        EXPECT_EQ(result.finalValues[Seconds], c.seconds);
        EXPECT_EQ(result.finalValues[Score], c.score);
        EXPECT_EQ(result.finalValues[ComboBonus], c.comboBonus);
        EXPECT_EQ(result.finalValues[TimeBonus], c.timeBonus);
        EXPECT_EQ(result.finalValues[Total], c.total);
    }
}

TEST_F(ResultSceneTest, EnterStartsTheTallyFromZero) {
    select.setBestScore(4, 1234);
    clear(4, 500, 2, 600);
    EXPECT_EQ(result.step, 0);
    EXPECT_EQ(result.orbitPhase, 0);
    EXPECT_EQ(result.newBest, 0);
    // The total of 500540 already beats 1234, yet the old best is what the screen starts with.
    EXPECT_EQ(result.shownBest, 1234u);
    for (uint32_t shown : result.shownValues) {
        EXPECT_EQ(shown, 0u);
    }
}

TEST_F(ResultSceneTest, RowsCountInOrderWithoutFire) {
    clear(0, 500, 2, 600);
    // The score row: 78, 156, ... 468 in six frames, then one a frame, done in frame 38.
    for (int frames = 1; frames <= 38; ++frames) {
        frameWith({});
        const uint32_t expected = frames <= 6 ? 78u * static_cast<uint32_t>(frames)
                                              : 468u + static_cast<uint32_t>(frames - 6);
        ASSERT_EQ(result.shownValues[Score], expected) << "frame " << frames;
        ASSERT_EQ(result.step, frames < 38 ? 0 : 1) << "frame " << frames;
        ASSERT_EQ(result.shownValues[MaxCombo], 0u);
    }
    // Each later row starts in the frame after the one before ends.
    const ResultRow order[] = {MaxCombo, ComboBonus, Seconds, TimeBonus, Total};
    for (int16_t step = 1; step <= 5; ++step) {
        const ResultRow row = order[step - 1];
        int frames = 0;
        while (result.step == step && frames < 1000) {
            // Taken before the frame, so the check holds the row to exactly one countUp call a
            // frame.
            const uint32_t before = result.shownValues[row];
            frameWith({});
            ++frames;
            ASSERT_EQ(result.shownValues[row],
                      ResultScene::countUp(result.finalValues[row], before));
        }
        EXPECT_EQ(result.step, step + 1);
        EXPECT_EQ(result.shownValues[row], result.finalValues[row]);
        for (int16_t later = static_cast<int16_t>(step + 1); later <= 5; ++later) {
            EXPECT_EQ(result.shownValues[order[later - 1]], 0u);
        }
    }
    for (int r = 0; r < ResultRowCount; ++r) {
        EXPECT_EQ(result.shownValues[r], result.finalValues[r]);
    }
    EXPECT_EQ(pendingScene, nullptr);
}

TEST_F(ResultSceneTest, RowsOfZeroAndOneFinishInTheirFirstFrame) {
    // A row whose target is 0 still takes one frame: nothing is added, but the step moves on.
    clear(0, 1, 0, 600); // score 1, best combo 0, combo bonus 0
    const int16_t stepsBefore[] = {0, 1, 2};
    for (int16_t step : stepsBefore) {
        EXPECT_EQ(result.step, step);
        frameWith({});
        EXPECT_EQ(result.step, step + 1);
    }
}

TEST_F(ResultSceneTest, FireFinishesOneRowPerPress) {
    clear(0, 500, 2, 600);
    frameWith({Fire});
    EXPECT_EQ(result.shownValues[Score], 500u);
    EXPECT_EQ(result.step, 1);
    EXPECT_EQ(result.shownValues[MaxCombo], 0u); // the next row begins only in the next frame
    // Held Fire is no new press: the combo row counts by itself (2 takes two frames).
    frameWith({Fire});
    EXPECT_EQ(result.shownValues[MaxCombo], 1u);
    EXPECT_EQ(result.step, 1);
    frameWith({Fire});
    EXPECT_EQ(result.step, 2);
    frameWith({});
    EXPECT_EQ(result.shownValues[ComboBonus], 1u);
    frameWith({Fire});
    EXPECT_EQ(result.shownValues[ComboBonus], 40u);
    EXPECT_EQ(result.step, 3);
    EXPECT_EQ(pendingScene, nullptr);
}

TEST_F(ResultSceneTest, FireThatFinishesTheTotalStays) {
    clear(0, 500, 2, 600);
    skipTo(5);
    // Releases Fire after skipTo and starts the total, which is then at 462540 and far from done.
    frameWith({});
    ASSERT_EQ(result.step, 5);
    frameWith({Fire});
    EXPECT_EQ(result.step, 6);
    EXPECT_EQ(result.shownValues[Total], 500540u);
    EXPECT_EQ(pendingScene, nullptr);
    frameWith({Fire});
    EXPECT_EQ(pendingScene, nullptr); // still the same press
    frameWith({});
    EXPECT_EQ(pendingScene, nullptr);
    // Leaving takes a fresh press made when the step is already 6; the one that completed the
    // total does not count.
    frameWith({Fire});
    EXPECT_EQ(pendingScene, &select);
    EXPECT_EQ(result.step, 6);
}

TEST_F(ResultSceneTest, NewBestIsStoredAtOnceAndTheMarkerFollowsTheShownTotal) {
    // 500 + 40 + 500000.
    constexpr uint32_t total = 500540;
    // The total counts 462540, 468547, ... and stands at 500540 in its 40th frame.
    struct Case {
        const char* name;
        uint32_t old;
        int risesInFrame; // of the total's count; 0 for never
    };
    // With an old best of 500539 the shown total catches up one frame before its end, and with an
    // equal one in the last frame. Reaching the old best is enough to raise the marker.
    const Case cases[] = {
        {"no best yet: the total's first frame", 0, 1},
        {"higher", 1000, 1},
        {"higher by one", total - 1, 39},
        {"equal", total, 40},
        {"lower", total + 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This must overwrite even a higher value: the case before may have left 500540 where this
        // one needs 1000.
        select.setBestScore(9, c.old);
        clear(9, 500, 2, 600);
        // The new best is stored before the first frame is counted, so leaving the tally early
        // would not lose it.
        EXPECT_EQ(select.bestScore(9), std::max(c.old, total));
        skipTo(5);
        EXPECT_EQ(result.newBest, 0);
        EXPECT_EQ(result.shownBest, c.old);
        int risenIn = 0;
        // The step leaves 5 in the frame the total is complete, and that frame is still checked by
        // the body.
        for (int frame = 1; result.step == 5; ++frame) {
            frameWith({});
            const uint32_t shownTotal = result.shownValues[Total];
            // The marker rises in the frame the shown total reaches the best, and stays.
            const bool reached = shownTotal >= c.old;
            ASSERT_EQ(result.newBest, reached ? 1 : 0) << shownTotal;
            ASSERT_EQ(result.shownBest, reached ? shownTotal : c.old) << shownTotal;
            if (reached && risenIn == 0) {
                risenIn = frame;
            }
        }
        EXPECT_EQ(risenIn, c.risesInFrame);
        for (int k = 0; k < 3; ++k) {
            frameWith({});
            EXPECT_EQ(result.newBest, c.old <= total ? 1 : 0);
        }
        EXPECT_EQ(select.bestScore(9), std::max(c.old, total));
    }
}

TEST_F(ResultSceneTest, OrbitPhaseRunsInEveryStep) {
    clear(0, 500, 2, 600);
    for (int frames = 1; frames <= 100; ++frames) {
        // Fire on the odd frames is a fresh press each time. The six rows are done by frame 11,
        // and later presses ask for the select scene, but the phase must go on counting
        // regardless.
        frameWith(frames % 2 == 1 ? std::vector<Button>{Fire} : std::vector<Button>{});
        ASSERT_EQ(result.orbitPhase, frames % 30);
    }
    EXPECT_EQ(result.step, 6);
}

class ResultDrawingTest : public DrawingSceneTest {
  protected:
    void SetUp() override {
        DrawingSceneTest::SetUp();
        // The scene is not entered here, so draw's surfaces and values are set by hand. A test
        // then supplies only the picture it looks at, and the null ones add no pixels.
        result.resultSurface = blackBackground();
        result.digitSurface = nullptr;
        result.ballSurface = nullptr;
        result.orbitPhase = 0;
        result.newBest = 0;
        result.shownBest = 0;
        for (uint32_t& shown : result.shownValues) {
            shown = 0;
        }
    }
    ResultScene result;
};

TEST_F(ResultDrawingTest, MarkerCirclesTheBestLineOnlyOnceRaised) {
    result.ballSurface = dot();
    result.draw();
    EXPECT_TRUE(litPixels().empty());
    result.newBest = 1;
    result.draw();
    // At phase 0 the eight balls stand on the corners and side middles of a rectangle from (400,
    // 410) to (610, 460): 400 + 105 = 505 and 410 + 25 = 435.
    const std::set<Pixel> expected{{400, 410}, {610, 460}, {400, 460}, {610, 410},
                                   {505, 410}, {505, 460}, {400, 435}, {610, 435}};
    EXPECT_EQ(litPixels(), expected);
}

TEST_F(ResultDrawingTest, NumbersStandRightAlignedOnTheirLines) {
    // Ten glyphs of 20 x 40, fully lit, so a digit shows as a solid block whatever its value.
    result.digitSurface = solidSurface(200, 40, 0xFFFF);
    result.shownValues[Score] = 12345;     // 5 digits ending at 610, y 100
    result.shownValues[MaxCombo] = 7;      // 1 digit ending at 370, y 180
    result.shownValues[ComboBonus] = 1715; // 4 digits ending at 610, y 180
    result.shownValues[Seconds] = 20;      // 2 digits ending at 370, y 260
    result.shownValues[TimeBonus] = 0;     // 1 digit ending at 610, y 260
    result.shownValues[Total] = 999999;    // 6 digits ending at 610, y 340
    result.shownBest = 4294967295u;        // 10 digits ending at 610, y 420
    result.draw();
    std::set<Pixel> expected;
    auto add = [&](int right, int y, int digits) {
        // The left edge follows from the digit count: 12345 starts at 610 - 20 * 5 = 510. A value
        // of 0 still takes one digit.
        const std::set<Pixel> b = box(right - 20 * digits, y, 20 * digits, 40);
        expected.insert(b.begin(), b.end());
    };
    add(610, 100, 5);
    add(370, 180, 1);
    add(610, 180, 4);
    add(370, 260, 2);
    add(610, 260, 1);
    add(610, 340, 6);
    add(610, 420, 10);
    EXPECT_EQ(litPixels(), expected);
}

} // namespace
