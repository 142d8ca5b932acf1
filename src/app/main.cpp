// The entry point: the command line, then the shell with the SDL2 window or no window at all.
#include <cstdlib>
#include <memory>

#include "app/command_line.h"
#include "app/data_paths.h"
#include "app/run_setup.h"
#include "app/stop_signals.h"
#include "app/submit_run.h"
#include "platform/core/headless_backend.h"
#include "platform/core/process.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend.h"

namespace {

std::unique_ptr<Backend> makeBackend(const Options& options) {
    if (options.headless) {
        // With no SDL to turn them into a window close, stop signals end the run cleanly here.
        installStopSignals(HeadlessBackend::requestClose);
        return std::make_unique<HeadlessBackend>();
    }
    installStopSignals(nullptr);
    leaveConsoleIfOwn();
    // M reaches the sound with the next frame's cues.
    return createSdlBackend(SdlOptions{options.window, options.scaleGiven ? options.scale : 0,
                                       options.scaling, requestMuteToggle,
                                       dataPath("gamecontrollerdb.txt")});
}

std::unique_ptr<SoundListener> openAudio(const Options& options) {
    return openSdlAudio(
        AudioSettings{options.mute, options.volume, soundDirectory(), soundPlaces()});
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
    prepareStandardStreams();
    ignoreBrokenPipes();
    const CommandLine words = utf8CommandLine(argc, argv);
    return runCommandLine(words.argc, words.argv,
                          CommandHost{false, makeBackend, openAudio, submit});
}
