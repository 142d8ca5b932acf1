#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/random.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"
#include "scenes_test_support.h"

namespace {

using Order = std::array<int16_t, TitleWordPointCount>;

Order orderOf(const TitleScene& title) {
    Order order{};
    std::copy(std::begin(title.order), std::end(title.order), order.begin());
    return order;
}

// The swap shuffle written out independently from a list of raw draws (0..32767).
Order swapShuffle(Order order, const std::vector<int>& draws) {
    for (int i = 0; i < TitleWordPointCount; ++i) {
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(draws[i] % 67)]);
    }
    return order;
}

// The phase after the given number of frames since enter, and how many shuffles have run.
struct Expected {
    int16_t phase;
    int shuffles;
};
Expected expectedAfter(int frames) {
    if (frames < 30)
        return {0, 1};
    if (frames < 60)
        return {3, 2};
    if (frames < 90)
        return {1, 2};
    if (frames < 120)
        return {4, 3};
    if (frames < 150)
        return {2, 3};
    if (frames < 180)
        return {5, 4};
    return {6, 4};
}

class TitleSceneTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        titleScene = &title;
        selectScene = &select;
    }
    TitleScene title;
    SelectScene select;
};

TEST_F(TitleSceneTest, EnterShufflesOnceWith67Draws) {
    // The first select frame of a seed-0 run, after three title frames, reads this state.
    seedRandom(0);
    title.enter();
    EXPECT_EQ(randomState, 1594990229u);
    EXPECT_EQ(title.phase, 0);
    EXPECT_EQ(title.phaseFrame, 0);
    for (int frame = 0; frame < 3; ++frame) {
        title.frame();
    }
    EXPECT_EQ(randomState, 1594990229u);
    title.leave();
}

TEST_F(TitleSceneTest, PhasesRunInOrderAndShuffleOnlyBeforeEachFlight) {
    constexpr uint32_t seed = 20240607;
    seedRandom(seed);
    std::vector<int> draws;
    for (int k = 0; k < 4 * TitleWordPointCount; ++k) {
        draws.push_back(nextRandom());
    }
    auto drawsOfShuffle = [&](int n) {
        return std::vector<int>(draws.begin() + n * TitleWordPointCount,
                                draws.begin() + (n + 1) * TitleWordPointCount);
    };
    auto stateAfterDraws = [&](int count) {
        seedRandom(seed);
        for (int k = 0; k < count; ++k) {
            nextRandom();
        }
        return randomState;
    };

    Order identity{};
    for (int i = 0; i < TitleWordPointCount; ++i) {
        identity[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    }
    std::vector<Order> expectedOrders{swapShuffle(identity, drawsOfShuffle(0))};
    for (int n = 1; n < 4; ++n) {
        // Each shuffle works on the order left by the one before, not on a fresh identity.
        expectedOrders.push_back(swapShuffle(expectedOrders.back(), drawsOfShuffle(n)));
    }
    std::vector<uint32_t> statesAfter;
    for (int n = 1; n <= 4; ++n) {
        statesAfter.push_back(stateAfterDraws(n * TitleWordPointCount));
    }

    seedRandom(seed);
    title.enter();
    ASSERT_EQ(orderOf(title), expectedOrders[0]);
    for (int frames = 1; frames <= 300; ++frames) {
        title.frame();
        const Expected want = expectedAfter(frames);
        ASSERT_EQ(title.phase, want.phase) << "after frame " << frames;
        ASSERT_EQ(title.phaseFrame, frames % 30) << "after frame " << frames;
        ASSERT_EQ(randomState, statesAfter[static_cast<size_t>(want.shuffles - 1)])
            << "after frame " << frames;
        ASSERT_EQ(orderOf(title), expectedOrders[static_cast<size_t>(want.shuffles - 1)])
            << "after frame " << frames;
    }
    EXPECT_EQ(pendingScene, nullptr);
    title.leave();
}

TEST_F(TitleSceneTest, FireGoesToSelectAfterTheFrameInAnyPhase) {
    for (int framesBefore : {0, 1, 45, 160, 200}) {
        SCOPED_TRACE(framesBefore);
        pendingScene = nullptr;
        clearInput();
        buttons.release();
        seedRandom(1);
        title.enter();
        for (int k = 0; k < framesBefore; ++k) {
            title.frame();
        }
        ASSERT_EQ(pendingScene, nullptr);
        const int16_t phaseFrameBefore = title.phaseFrame;
        buttons.hold({Fire});
        title.frame();
        EXPECT_EQ(pendingScene, &select);
        // The animation still advanced in the frame of the press.
        EXPECT_EQ(title.phaseFrame, (phaseFrameBefore + 1) % 30);
        title.leave();
    }
}

class TitleDrawingTest : public DrawingSceneTest {
  protected:
    void SetUp() override {
        DrawingSceneTest::SetUp();
        title.backSurface = blackBackground();
        title.ringSurface = dot();
        title.pressSurface = nullptr;
        for (int i = 0; i < TitleWordPointCount; ++i) {
            title.order[i] = static_cast<int16_t>(i);
        }
    }
    TitleScene title{};
};

TEST_F(TitleDrawingTest, FlightTruncatesTowardZeroBothWays) {
    // With each ring starting from its own point, every ring moves by the offset between the two
    // places: here -7 in x and +7 in y. Both first move at t = 5, when 35 / 30 truncates to 1.
    constexpr WordPlace from{200, 200};
    constexpr WordPlace to{193, 207};
    for (int16_t t = 0; t < 30; ++t) {
        SCOPED_TRACE(t);
        title.phaseFrame = t;
        beginFrame();
        drawSprite(0, 0, title.backSurface, false);
        title.drawWordFlight(from, to);
        const int moved = 7 * t / 30; // the same magnitude left and right
        std::set<Pixel> expected;
        for (const WordPoint& p : TitleWordPoints) {
            expected.insert({p.x + 200 - moved, p.y + 200 + moved});
        }
        EXPECT_EQ(litPixels(), expected);
    }
}

TEST_F(TitleDrawingTest, FlightStartsOnTheShuffledSourcePoints) {
    // Ring j starts from point order[j] and lands on point j; at t = 0 the set of drawn points is
    // the whole word at the source place.
    for (int i = 0; i < TitleWordPointCount; ++i) {
        title.order[i] = static_cast<int16_t>(TitleWordPointCount - 1 - i);
    }
    title.phaseFrame = 0;
    beginFrame();
    drawSprite(0, 0, title.backSurface, false);
    title.drawWordFlight(PlaceA, PlaceB);
    const std::set<Pixel> inFlight = litPixels();

    beginFrame();
    drawSprite(0, 0, title.backSurface, false);
    title.drawWord(PlaceA);
    EXPECT_EQ(inFlight, litPixels());
    std::set<Pixel> placeA;
    for (const WordPoint& p : TitleWordPoints) {
        placeA.insert({p.x + 50, p.y + 20});
    }
    EXPECT_EQ(inFlight, placeA);
}

TEST_F(TitleDrawingTest, PromptBlinksOnTheFirstHalfOfEveryPhase) {
    title.ringSurface = nullptr;
    title.pressSurface = dot();
    for (int16_t phaseFrame : {0, 1, 14, 15, 16, 29}) {
        for (int16_t phase = 0; phase <= 6; ++phase) {
            SCOPED_TRACE(testing::Message() << "phase " << phase << " frame " << phaseFrame);
            title.phase = phase;
            title.phaseFrame = phaseFrame;
            title.draw();
            const std::set<Pixel> expected =
                phaseFrame < 15 ? std::set<Pixel>{{162, 380}} : std::set<Pixel>{};
            EXPECT_EQ(litPixels(), expected);
        }
    }
}

} // namespace
