// The text of one frame record as scripts write it: "-" or the held buttons' letters, then
// " xCOUNT" when it stands for more than one frame, then the line end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/input.h"

// The longest line: all five letters, " x" and a seven-digit count, and the line end.
constexpr size_t MaxRecordLineBytes = 16;

// Bit b of buttons set: Button b held. count is 1..MaxRecordCount. Returns the bytes written.
size_t formatRecordLine(uint8_t buttons, uint32_t count, char (&line)[MaxRecordLineBytes]);

// The buttons held in a sampled frame, as the bits of a script item.
uint8_t buttonBits(const InputFrame& frame);
