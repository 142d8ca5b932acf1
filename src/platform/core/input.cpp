/*
 * Turns the active source's samples into held and just-pressed answers: each poll flips between
 * the two frames and fills the newer one, so a second poll within one frame would lose the
 * presses.
 */
#include "platform/core/input.h"

InputFrame inputFrames[2] = {};
int currentInputFrame = 0;

namespace {
InputSource* activeSource = nullptr;
}

void setInputSource(InputSource* source) {
    activeSource = source;
}
InputSource* inputSource() {
    return activeSource;
}

// A button still down at the next poll counts as pressed anew.
void clearInput() {
    inputFrames[0] = InputFrame{};
    inputFrames[1] = InputFrame{};
}

void pollInput() {
    // The frame just left keeps the previous sample for wasPressed.
    currentInputFrame = 1 - currentInputFrame;
    InputFrame sample{};
    if (activeSource != nullptr) {
        activeSource->sample(sample);
    }
    for (int b = 0; b < ButtonCount; ++b) {
        // Any nonzero value becomes exactly 1, which the queries compare against.
        inputFrames[currentInputFrame].down[b] = sample.down[b] != 0 ? 1 : 0;
    }
}

bool isHeld(Button button) {
    return inputFrames[currentInputFrame].down[button] == 1;
}

bool wasPressed(Button button) {
    return inputFrames[currentInputFrame].down[button] == 1 &&
           inputFrames[1 - currentInputFrame].down[button] == 0;
}
