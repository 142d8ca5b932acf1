// The page's replay mode: the command line of a headless run, carried out over the page's
// in-memory files exactly as the native program does it.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/best_scores.h"
#include "app/data_paths.h"
#include "app/game_run.h"
#include "app/options.h"
#include "app/output_paths.h"
#include "app/recorder.h"
#include "app/script.h"
#include "app/snapshot_files.h"
#include "app/trace.h"

namespace {

void printError(const std::string& message) {
    const bool named = message.rfind("rings: ", 0) == 0;
    std::fprintf(stderr, "%s%s\n", named ? "" : "rings: ", message.c_str());
}

bool prepareOutputs(const Options& options, Recorder& recorder, TraceWriter& trace,
                    SnapshotFiles& snapshots, std::string& message) {
    if (!checkOutputPaths(options, bestScoresPath(), message)) {
        return false;
    }
    return (options.recordFile.empty() || recorder.open(options.recordFile, message)) &&
           (options.traceFile.empty() || trace.open(options.traceFile, message)) &&
           snapshots.prepare(options.snapshots, message);
}

} // namespace

// Returns the exit code the native program would; its messages go to standard error.
extern "C" EMSCRIPTEN_KEEPALIVE int ringsRunCommand(int argc, const char* const* argv) {
    // Emscripten starts with a mask of 0777, which would leave saved files unreadable.
    ::umask(022);
    Options options;
    std::string message;
    switch (parseOptions(argc, argv, options, message)) {
    case OptionsOutcome::ExitOk:
        std::fputs(message.c_str(), stdout);
        return 0;
    case OptionsOutcome::ExitError:
        printError(message);
        return 2;
    case OptionsOutcome::Run:
        break;
    }
    if (!options.headless) {
        printError("the page runs only headless commands");
        return 2;
    }
    useDataPlaces(findDataPlaces(currentEnvironment()));
    InputScript script;
    if (!options.inputFile.empty() && !loadScript(options.inputFile, script, message)) {
        printError(message);
        return 2;
    }
    Recorder recorder;
    TraceWriter trace;
    SnapshotFiles snapshots;
    if (!prepareOutputs(options, recorder, trace, snapshots, message)) {
        printError(message);
        return 2;
    }
    reportDataPlaces();
    RunRequest request;
    request.hasSeed = options.hasSeed;
    request.seed = options.seed;
    request.script = options.inputFile.empty() ? nullptr : &script;
    request.recorder = options.recordFile.empty() ? nullptr : &recorder;
    request.trace = options.traceFile.empty() ? nullptr : &trace;
    request.snapshots = &snapshots;
    return runHeadlessGame(request);
}
