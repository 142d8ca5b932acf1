// The entry point: the command line, then the shell with the SDL2 window or no window at all.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/best_scores.h"
#include "app/data_paths.h"
#include "app/options.h"
#include "app/output_paths.h"
#include "app/quoted.h"
#include "app/recorder.h"
#include "app/script.h"
#include "app/shell.h"
#include "app/snapshot_files.h"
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

// --help and --version: a full disk or a closed pipe is a failed write like any other.
int printToStdout(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        printError("cannot write to standard output: " + std::string(std::strerror(errno)));
        return 3;
    }
    return 0;
}

// Every output is checked before anything is touched; none is emptied until the run is under way.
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

    // Everything that can be wrong with the input is found before any file is touched.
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
    // The sound log is made at once; nothing else has been touched if it cannot be.
    SoundLogWriter soundLog;
    if (!options.soundLogFile.empty() && !soundLog.open(options.soundLogFile, message)) {
        printError(message);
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
        // M reaches the sound with the next frame's cues.
        backend =
            createSdlBackend(SdlOptions{options.window, options.scaleGiven ? options.scale : 0,
                                        options.scaling, requestMuteToggle});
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
    config.snapshots = &snapshots;
    int exitCode = runApplication(config);

    removeSoundListener(audio.get());
    removeSoundListener(&soundLog);
    audio.reset(); // before the backend shuts SDL down
    if (!soundLog.close()) {
        printError("cannot write the sound log " + quoted(options.soundLogFile));
        exitCode = exitCode == 0 ? 3 : exitCode;
    }
    return exitCode;
}
