// The command line.
//
// Long options only. A value may be the next argument ("--seed 7") or follow an equals sign
// ("--seed=7"). Every option but --snapshot may be given once. --help and --version act as soon
// as they are reached; an error in an earlier argument is reported instead.
//
// A new option is a field here and one row of the option table in options.cpp (name, value
// name, help line, handler); a rule between options is one row of the combination table there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/snapshot_request.h"
#include "platform/core/scaling.h"

struct Options {
    bool window = false;
    int scale = 2;
    bool scaleGiven = false; // otherwise the largest up to 2 that fits the screen
    Scaling scaling = Scaling::Auto;
    bool headless = false;
    std::string inputFile;
    bool hasSeed = false;
    uint32_t seed = 0;
    std::string recordFile;
    std::string traceFile;
    std::vector<SnapshotRequest> snapshots;
    bool mute = false;
    int volume = 100;
    std::string soundLogFile;
    bool listProofs = false;
    int submitStage = -1; // --submit: the stage whose proof is sent
    std::string boardUrl;
    bool boardGiven = false; // otherwise RINGS_BOARD, if set
    std::string playerName;
    bool nameGiven = false;
    int given = 0; // options on the line, for those that stand alone
};

enum class OptionsOutcome {
    Run,       // start the game with the options
    ExitOk,    // --help or --version: print message to stdout, exit 0
    ExitError, // print message (one line, no newline, starts "rings: ") to stderr, exit 2
};

OptionsOutcome parseOptions(int argc, const char* const* argv, Options& options,
                            std::string& message);
std::string usageText();
