// What every entry point does with a parsed command line before a run: load the script and
// prepare the outputs, so the program and the page's replay refuse the same things the same way.
#pragma once

#include <string>

#include "app/game_run.h"
#include "app/proof_files.h"
#include "app/proof_keeper.h"
#include "app/recorder.h"
#include "app/script.h"
#include "app/snapshot_files.h"
#include "app/trace.h"

struct Options;

// The files a run reads and writes; must outlive the run.
struct RunFiles {
    InputScript script;
    Recorder recorder;
    TraceWriter trace;
    SnapshotFiles snapshots;
    ProofFiles proofFiles;
    ProofKeeper proofs{proofFiles}; // every new best's recording, beside pref.dat
};

// One line on standard error, named as the program's.
void printError(const std::string& message);

// Loads the script and checks and prepares every output before any file is touched; none is
// emptied until the run is under way. On a bad input, prints its one line and returns false.
bool prepareRun(const Options& options, RunFiles& files, RunRequest& request);
