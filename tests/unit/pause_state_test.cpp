// When frames run: focus and the player's pause, which only the game scene allows, in any order.
#include <gtest/gtest.h>

#include "platform/core/pause_state.h"

namespace {

enum class Step { Focus, Blur, Pausable, NotPausable, Toggle };

struct After {
    Step step;
    bool active;
    bool paused;
    Card card;
};

TEST(PauseStateTest, FramesRunWithTheFocusAndNoPause) {
    // One long walk through the states; each step names what must hold after it.
    const After walk[] = {
        {Step::Toggle, false, false, Card::Inactive}, // not shown yet, nothing to pause
        {Step::Focus, true, false, Card::None},
        {Step::Toggle, true, false, Card::None}, // the title or the grid: no pause
        {Step::Pausable, true, false, Card::None},
        {Step::Toggle, false, true, Card::Paused},
        {Step::Blur, false, true, Card::Paused},
        {Step::Focus, false, true, Card::Paused}, // the focus alone does not resume
        {Step::Toggle, true, false, Card::None},
        {Step::Blur, false, false, Card::Inactive},
        {Step::Toggle, false, true, Card::Paused},
        {Step::Toggle, false, false, Card::Inactive}, // resumed, but still without the focus
        {Step::Focus, true, false, Card::None},
        {Step::Toggle, false, true, Card::Paused},
        {Step::NotPausable, true, false, Card::None}, // Escape to the grid ends the pause
        {Step::Pausable, true, false, Card::None},    // and the next stage starts unpaused
    };
    PauseState state;
    int n = 0;
    for (const After& a : walk) {
        switch (a.step) {
        case Step::Focus:
            state.setFocused(true);
            break;
        case Step::Blur:
            state.setFocused(false);
            break;
        case Step::Pausable:
            state.setPausable(true);
            break;
        case Step::NotPausable:
            state.setPausable(false);
            break;
        case Step::Toggle:
            state.togglePause();
            break;
        }
        EXPECT_EQ(state.isActive(), a.active) << "step " << n;
        EXPECT_EQ(state.isPaused(), a.paused) << "step " << n;
        EXPECT_EQ(state.card(), a.card) << "step " << n;
        ++n;
    }
}

TEST(PauseStateTest, EachChangeIsReportedOnce) {
    PauseState state;
    EXPECT_FALSE(state.changed()) << "inactive from the start, as reported";
    state.setFocused(true);
    ASSERT_TRUE(state.changed());
    EXPECT_TRUE(state.report());
    EXPECT_FALSE(state.changed());
    state.setPausable(true);
    state.togglePause();
    state.togglePause();
    EXPECT_FALSE(state.changed()) << "paused and resumed between two looks: nothing to tell";
    state.togglePause();
    ASSERT_TRUE(state.changed());
    EXPECT_FALSE(state.report());
    state.setPausable(false);
    ASSERT_TRUE(state.changed());
    EXPECT_TRUE(state.report());
}

} // namespace
