// Whether frames run: the window must have the focus and the player must not have paused. Only
// the game scene can be paused; leaving it ends the pause.
#pragma once

#include "platform/core/backend.h"
#include "platform/core/pause_card.h"

class PauseState {
  public:
    void setFocused(bool focus) { focused = focus; }
    // Whether the scene now running can be paused; a pause ends with its scene.
    void setPausable(bool can) {
        pausable = can;
        paused = paused && can;
    }
    void togglePause() { paused = pausable && !paused; }

    bool isPaused() const { return paused; }
    bool isActive() const { return focused && !paused; }
    // What to show over the picture while frames do not run.
    Card card() const { return paused ? Card::Paused : focused ? Card::None : Card::Inactive; }

    // True once for every change of isActive since it was last reported.
    bool changed() const { return isActive() != reportedActive; }
    // The state as now told to the shell.
    bool report() {
        reportedActive = isActive();
        return reportedActive;
    }

  private:
    bool focused = false;
    bool pausable = false;
    bool paused = false;
    bool reportedActive = false; // the window starts out inactive until it is shown
};

// The message that tells the shell frames now stop or resume, once showCard(Card) has shown the
// card for the new state (no frame may come to show it).
template <typename ShowCard>
SystemEvent reportFramesRunning(PauseState& pause, ShowCard&& showCard) {
    showCard(pause.card());
    return pause.report() ? SystemEvent::Activated : SystemEvent::Deactivated;
}
