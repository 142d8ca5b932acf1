// The input sampler: five buttons, sampled once per frame into two alternating frames.
#pragma once

#include <cstdint>

enum Button { Left = 0, Right = 1, Up = 2, Down = 3, Fire = 4 };
constexpr int ButtonCount = 5;

struct InputFrame {
    int32_t down[ButtonCount];
};

// Where a frame's sample comes from: the joystick or keyboard, a script, a test.
class InputSource {
  public:
    virtual ~InputSource() = default;
    virtual void sample(InputFrame& frame) = 0;
};

extern InputFrame inputFrames[2];
extern int currentInputFrame;

void setInputSource(InputSource* source); // null samples every button up
InputSource* inputSource();

void clearInput();
void pollInput();
bool isHeld(Button button);
bool wasPressed(Button button);
