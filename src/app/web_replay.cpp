// The page's replay mode: the command line of a headless run, carried out over the page's
// in-memory files exactly as the native program does it.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/data_paths.h"
#include "app/options.h"
#include "app/run_setup.h"
#include "platform/display.h"

// Returns the exit code the native program would; its messages go to standard error.
extern "C" EMSCRIPTEN_KEEPALIVE int ringsRunCommand(int argc, const char* const* argv) {
    // Emscripten starts with a mask of 0777, which would leave saved files unreadable.
    ::umask(022);
    // The page's file system makes every directory writable by all; a save refuses to write into
    // such a place, but this one has a single user.
    ::chmod(".", 0755);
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
    RunFiles files;
    RunRequest request;
    if (!prepareRun(options, files, request)) {
        return 2;
    }
    reportDataPlaces();
    // As on the desktop: nobody sees a frame that is not saved, so such replays skip drawing.
    setDrawingSkipped(options.snapshots.empty());
    return runHeadlessGame(request);
}
