// Numbers the whole game agrees on: the screen, the pace of frames, the number of stages.
#pragma once

#include <cstdint>

// The picture every scene draws, and the window's size before scaling.
constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;
constexpr int ScreenBitsPerPixel = 16;

// Every frame is flipped at least this long after the previous one.
constexpr uint32_t FrameMilliseconds = 30;
// The time display and the result count this many frames as a second (so a shown second is
// 0.9 s of play at one frame every 30 ms).
constexpr uint32_t FramesPerShownSecond = 30;

// Stages 0..StageCount-1, each with one best score.
constexpr int16_t StageCount = 20;
