// The entry point: the command line, then the shell with the SDL2 window or no window at all.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/data_paths.h"
#include "app/game_run.h"
#include "app/options.h"
#include "app/proof_list.h"
#include "app/run_setup.h"
#include "app/sound_log.h"
#include "app/stop_signals.h"
#include "app/submit_run.h"
#include "platform/display.h"
#include "platform/headless_backend.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_backend.h"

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

std::unique_ptr<Backend> makeBackend(const Options& options) {
    if (options.headless) {
        // With no SDL to turn them into a window close, stop signals end the run cleanly here.
        installStopSignals(HeadlessBackend::requestClose);
        return std::make_unique<HeadlessBackend>();
    }
    installStopSignals(nullptr);
    // M reaches the sound with the next frame's cues.
    return createSdlBackend(SdlOptions{options.window, options.scaleGiven ? options.scale : 0,
                                       options.scaling, requestMuteToggle,
                                       dataPath("gamecontrollerdb.txt")});
}

// Runs the game with its sound: SDL audio with a window (a headless run can still log what would
// be heard) and the --sound-log. Returns the exit code.
int runHeard(const Options& options, Backend& backend, const RunRequest& request,
             SoundLogWriter& soundLog) {
    std::unique_ptr<SoundListener> audio;
    if (!options.headless) {
        audio = openSdlAudio(
            AudioSettings{options.mute, options.volume, soundDirectory(), soundPlaces()});
    }
    if (audio != nullptr) {
        addSoundListener(audio.get());
    }
    if (!options.soundLogFile.empty()) {
        addSoundListener(&soundLog);
    }
    int exitCode = runGame(backend.services(), request);
    if (exitCode == 0 && backend.cutShort()) {
        exitCode = 3; // said on stderr already
    }

    removeSoundListener(audio.get());
    removeSoundListener(&soundLog);
    audio.reset(); // before the backend shuts SDL down
    // A run that could not start (1) leaves the sound log as it was, like the other outputs.
    if (exitCode != 1 && !soundLog.close()) {
        exitCode = exitCode == 0 ? 3 : exitCode; // the failed write has been said
    }
    return exitCode;
}

// --submit: the board is --board, or else RINGS_BOARD; nothing is sent anywhere unless asked.
int submit(const Options& options) {
    SubmitRequest request;
    request.stage = options.submitStage;
    request.name = options.playerName;
    const char* fromEnvironment = std::getenv("RINGS_BOARD");
    request.board = options.boardGiven                                       ? options.boardUrl
                    : fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment
                                                                             : "";
    if (request.board.empty()) {
        printError("--submit: no board to send to: give --board URL or set RINGS_BOARD");
        return 2;
    }
    return submitProof(request);
}

} // namespace

int main(int argc, char** argv) {
    ignoreBrokenPipes();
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
        return submit(options);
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
    std::unique_ptr<Backend> backend = makeBackend(options);
    return runHeard(options, *backend, request, soundLog);
}
