#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/data_paths.h"
#include "app/game_run.h"
#include "app/proof_list.h"
#include "app/run_setup.h"
#include "app/sound_log.h"
#include "platform/core/display.h"

namespace {

// --help and --version: a full disk or a closed pipe is a failed write like any other.
int printToStdout(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        printError("cannot write to standard output: " + std::string(std::strerror(errno)));
        return 3;
    }
    return 0;
}

// Runs the game with its sound: the host's audio (a headless run can still log what would be
// heard) and the --sound-log. Returns the exit code.
int runHeard(const Options& options, const CommandHost& host, const RunRequest& request,
             SoundLogWriter& soundLog) {
    std::unique_ptr<Backend> backend = host.makeBackend(options);
    std::unique_ptr<SoundListener> audio;
    if (!options.headless && host.openAudio != nullptr) {
        audio = host.openAudio(options);
    }
    if (audio != nullptr) {
        addSoundListener(audio.get());
    }
    if (!options.soundLogFile.empty()) {
        addSoundListener(&soundLog);
    }
    int exitCode = runGame(backend->services(), request);
    if (exitCode == 0 && backend->cutShort()) {
        exitCode = 3; // said on stderr already
    }

    removeSoundListener(audio.get());
    removeSoundListener(&soundLog);
    audio.reset(); // before the backend shuts its system down
    // A run that could not start (1) leaves the sound log as it was, like the other outputs.
    if (exitCode != 1 && !soundLog.close()) {
        exitCode = exitCode == 0 ? 3 : exitCode; // the failed write has been said
    }
    return exitCode;
}

} // namespace

int runCommandLine(int argc, const char* const* argv, const CommandHost& host) {
    Options options;
    std::string message;
    switch (parseOptions(argc, argv, options, message)) {
    case OptionsOutcome::ExitOk:
        return printToStdout(message);
    case OptionsOutcome::ExitError:
        printError(message);
        return 2;
    case OptionsOutcome::Run:
        break;
    }
    useDataPlaces(findDataPlaces(currentEnvironment()));
    if (options.listProofs) {
        return printToStdout(listProofs());
    }
    if (options.submitStage >= 0) {
        if (host.submit == nullptr) {
            printError("--submit: the page sends no runs; submit from the program");
            return 2;
        }
        return host.submit(options);
    }
    if (host.headlessOnly && !options.headless) {
        printError("the page runs only headless commands");
        return 2;
    }

    // Everything that can be wrong with the input is found before any file is touched.
    RunFiles files;
    RunRequest request;
    if (!prepareRun(options, files, request)) {
        return 2;
    }
    SoundLogWriter soundLog;
    if (!options.soundLogFile.empty() && !soundLog.open(options.soundLogFile, message)) {
        printError(message);
        return 2;
    }

    reportDataPlaces();
    // Nobody sees a headless frame unless it is saved, so such runs skip the drawing.
    setDrawingSkipped(options.headless && options.snapshots.empty());
    return runHeard(options, host, request, soundLog);
}
