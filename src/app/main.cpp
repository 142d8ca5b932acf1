// The entry point: the command line, then the shell with the SDL2 window or no window at all.
#include <cstdio>
#include <memory>
#include <string>

#include "app/data_paths.h"
#include "app/options.h"
#include "app/recorder.h"
#include "app/script.h"
#include "app/shell.h"
#include "app/sound_log.h"
#include "app/stop_signals.h"
#include "app/trace.h"
#include "platform/headless_backend.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_backend.h"

namespace {

void printError(const std::string& message) {
    // Every message of the program is one line that says who is speaking.
    const bool named = message.rfind("rings: ", 0) == 0;
    std::fprintf(stderr, "%s%s\n", named ? "" : "rings: ", message.c_str());
}

} // namespace

int main(int argc, char** argv) {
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
    useDataPlaces(findDataPlaces(currentEnvironment()));

    // Everything that can be wrong with the input is found before any file is touched.
    InputScript script;
    if (!options.inputFile.empty() && !loadScript(options.inputFile, script, message)) {
        printError(message);
        return 2;
    }
    Recorder recorder;
    TraceWriter trace;
    if (!options.recordFile.empty() && !recorder.open(options.recordFile, message)) {
        printError(message);
        return 2;
    }
    if (!options.traceFile.empty() && !trace.open(options.traceFile, message)) {
        printError(message);
        if (!options.recordFile.empty()) {
            recorder.close();
            std::remove(options.recordFile.c_str()); // nothing is left behind by a failed start
        }
        return 2;
    }
    SoundLogWriter soundLog;
    if (!options.soundLogFile.empty() && !soundLog.open(options.soundLogFile, message)) {
        printError(message);
        recorder.close();
        trace.close();
        for (const std::string* file : {&options.recordFile, &options.traceFile}) {
            if (!file->empty()) {
                std::remove(file->c_str());
            }
        }
        return 2;
    }

    reportDataPlaces();
    std::unique_ptr<SystemBackend> backend;
    if (options.headless) {
        backend = std::make_unique<HeadlessBackend>();
        // With no SDL to turn them into a window close, stop signals end the run cleanly here.
        installStopSignals(HeadlessBackend::requestClose);
    } else {
        installStopSignals(nullptr);
        backend = createSdlBackend(
            SdlOptions{options.window, options.scaleGiven ? options.scale : 0, options.scaling});
    }
    std::unique_ptr<ScriptPlayer> player;
    if (!options.inputFile.empty()) {
        player = std::make_unique<ScriptPlayer>(script);
    }

    // Sound only with a window; a headless run can still log what would be heard.
    std::unique_ptr<SoundListener> audio;
    if (!options.headless) {
        audio = openSdlAudio(AudioSettings{options.mute, options.volume, dataPath("sound")});
    }
    if (audio != nullptr) {
        addSoundListener(audio.get());
    }
    if (!options.soundLogFile.empty()) {
        addSoundListener(&soundLog);
    }

    ShellConfig config;
    config.backend = backend.get();
    config.hasSeed = options.hasSeed || script.hasSeed;
    config.seed = options.hasSeed ? options.seed : script.seed;
    config.script = player.get();
    config.recorder = options.recordFile.empty() ? nullptr : &recorder;
    config.trace = options.traceFile.empty() ? nullptr : &trace;
    config.snapshots = options.snapshots;
    int exitCode = runApplication(config);

    removeSoundListener(audio.get());
    removeSoundListener(&soundLog);
    audio.reset(); // before the backend shuts SDL down
    if (!soundLog.close()) {
        printError("cannot write the sound log '" + options.soundLogFile + "'");
        exitCode = exitCode == 0 ? 3 : exitCode;
    }
    return exitCode;
}
