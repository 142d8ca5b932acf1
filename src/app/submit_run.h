// rings --submit: sends a stage's kept proof to a board, waits while the board replays it, and
// says the verdict, the rank and where to watch it.
#pragma once

#include <string>

struct SubmitRequest {
    int stage = 0;
    std::string board; // the board's URL, from --board or RINGS_BOARD
    std::string name;  // for a player the board does not know yet
};

// The exit code: 0 verified, 2 nothing could be sent (no proof, no board, no name), 3 the board
// could not be reached, was busy or rejected the run. Each failure is one line on stderr.
int submitProof(const SubmitRequest& request);
