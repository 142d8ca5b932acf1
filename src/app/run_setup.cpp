/*
 * Turns parsed options into a run request, loading the script and preparing the outputs on the
 * way. The request receives pointers into the RunFiles object, not copies, with null for a script,
 * recording or trace that was not asked for.
 */
#include "app/run_setup.h"

#include <cstdio>

#include "app/best_scores.h"
#include "app/options.h"
#include "app/output_paths.h"

void printError(const std::string& message) {
    // Every message of the program is one line that says who is speaking.
    const bool named = message.rfind("rings: ", 0) == 0;
    // The message is passed as an argument, so a percent sign in a file name is printed as it is.
    std::fprintf(stderr, "%s%s\n", named ? "" : "rings: ", message.c_str());
}

bool prepareRun(const Options& options, RunFiles& files, RunRequest& request) {
    std::string message;
    // The chain below stops at the first failure, so the output paths are checked before the
    // recorder or the trace is opened.
    const bool hasScript = !options.inputFile.empty();
    const bool ready =
        (!hasScript || loadScript(options.inputFile, files.script, message)) &&
        checkOutputPaths(options, bestScoresPath(), message) &&
        (options.recordFile.empty() || files.recorder.open(options.recordFile, message)) &&
        (options.traceFile.empty() || files.trace.open(options.traceFile, message)) &&
        files.snapshots.prepare(options.snapshots, message);
    if (!ready) {
        printError(message);
        return false;
    }
    request.hasSeed = options.hasSeed;
    request.seed = options.seed;
    request.script = hasScript ? &files.script : nullptr;
    request.recorder = options.recordFile.empty() ? nullptr : &files.recorder;
    request.trace = options.traceFile.empty() ? nullptr : &files.trace;
    request.snapshots = &files.snapshots;
    request.proofs = &files.proofs;
    return true;
}
