// The one line the replay program prints for the board, and its reading. It lives in a header
// of its own so that both sides agree on it.
#pragma once

#include <cstdint>
#include <string>

// Frames a recording may replay: three hours at the game's pace.
constexpr uint64_t MaxReplayFrames = 360000;

struct ReplayVerdict {
    enum Kind { Replayed, BadScript, TooLong, Failed } kind = Failed;
    uint64_t frames = 0;
    int64_t best = -1;   // the highest tally total of the stage; -1: none reached
    std::string message; // BadScript: the script's own error line
};

// "replayed FRAMES BEST", "bad-script LINE", "too-long FRAMES", or "failed WHY".
std::string formatVerdict(const ReplayVerdict& verdict);
// False when the text is not one of those lines.
bool parseVerdict(const std::string& text, ReplayVerdict& verdict);
