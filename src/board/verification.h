// Verifying one run: its recording replayed by the replay program in a private directory, and
// the verdict the board keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/sandbox.h"

struct VerifierSetup {
    std::string program; // the replay program (rings-verify)
    std::string bitmaps; // the game's bmp/ directory
    std::string scratch; // where the private directories are made
    SandboxLimits limits;
};

struct Verdict {
    bool verified = false;
    std::optional<int64_t> score; // the replay's best on the stage, when it reached one
    int64_t frames = 0;
    std::string reason; // why it was rejected, one line
};

Verdict verifyRun(const VerifierSetup& setup, int stage, int64_t claimed,
                  const std::string& recording, const std::string& table);

// Where the replay program and the bitmaps are, from the directory of the board's binary.
VerifierSetup findVerifier();
