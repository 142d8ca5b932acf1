#include "app/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/best_scores.h"
#include "app/constants.h"
#include "app/pacing.h"
#include "app/random.h"
#include "app/recorder.h"
#include "app/scene.h"
#include "app/script.h"
#include "app/snapshot_files.h"
#include "app/sound_events.h"
#include "app/trace.h"
#include "game/game_scene.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/input.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"

int appActive = 0;
uint64_t framesRun = 0;

namespace {

// What the loop takes in one pass instead of running a frame.
enum class Message { Quit, EscapeReleased, CloseRequested, Activated, Deactivated, Other };

ShellConfig* shell = nullptr;
bool windowDestroyed = false;
bool quitPosted = false;
std::unique_ptr<RecordingSource> recordingSource;
BestScoreFile* bestScoreFile = nullptr; // the run's, while runApplication runs

// The window goes away, and with it comes the quit message.
void destroyMainWindow() {
    if (windowDestroyed) {
        return;
    }
    windowDestroyed = true;
    shell->backend->destroyWindow();
    quitPosted = true;
}

bool takeMessage(Message& message) {
    if (quitPosted) {
        quitPosted = false;
        message = Message::Quit;
        return true;
    }
    if (shell->script != nullptr) {
        ScriptItemKind kind{};
        if (shell->script->takeMessage(kind)) {
            message =
                kind == ScriptItemKind::Escape ? Message::EscapeReleased : Message::CloseRequested;
            return true;
        }
    }
    SystemEvent event{};
    if (!shell->backend->nextEvent(event)) {
        return false;
    }
    switch (event) {
    case SystemEvent::EscapeReleased:
        // A script plays with the keyboard ignored; Escape is a key like the others.
        message = shell->script != nullptr ? Message::Other : Message::EscapeReleased;
        break;
    case SystemEvent::CloseRequested:
        message = Message::CloseRequested;
        break;
    case SystemEvent::Activated:
        message = Message::Activated;
        break;
    case SystemEvent::Deactivated:
        message = Message::Deactivated;
        break;
    case SystemEvent::Other:
        message = Message::Other;
        break;
    }
    return true;
}

void handleMessage(Message message) {
    switch (message) {
    case Message::EscapeReleased:
        if (shell->recorder != nullptr) {
            shell->recorder->recordEscape();
        }
        if (currentScene != nullptr) {
            currentScene->onEscape();
        }
        break;
    case Message::CloseRequested:
        destroyMainWindow();
        break;
    case Message::Activated:
        appActive = 1;
        break;
    case Message::Deactivated:
        appActive = 0;
        break;
    case Message::Quit:
    case Message::Other:
        break;
    }
}

void afterFrame() {
    // For start-up timing: when the first frame has been shown, on the clock a launcher can read.
    if (framesRun == 0) {
        const char* report = std::getenv("RINGS_REPORT_FIRST_FRAME");
        if (report != nullptr && std::strcmp(report, "1") == 0) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(stderr, "rings: first frame presented at %lld.%09ld\n",
                         static_cast<long long>(now.tv_sec), now.tv_nsec);
        }
    }
    if (shell->trace != nullptr) {
        shell->trace->writeFrame(framesRun, currentScene);
    }
    if (shell->snapshots != nullptr) {
        shell->snapshots->frameDrawn(framesRun, backBufferView());
    }
    if (bestScoreFile != nullptr) {
        bestScoreFile->saveIfChanged(selectScene->bestScores);
    }
    if (shell->observer != nullptr) {
        shell->observer->frameRan(framesRun, currentScene);
    }
    deliverSounds(framesRun);
    ++framesRun;
}

void switchScene() {
    if (pendingScene == nullptr) {
        return;
    }
    if (currentScene != nullptr) {
        currentScene->leave();
    }
    currentScene = pendingScene;
    shell->backend->setPausable(currentScene == gameScene);
    if (currentScene != nullptr) {
        currentScene->enter();
    }
    pendingScene = nullptr;
}

} // namespace

void useShellConfig(ShellConfig* config) {
    shell = config;
    windowDestroyed = false;
    quitPosted = false;
}

bool initApplication(ShellConfig& config) {
    std::string error;
    if (!config.backend->openWindow(error)) {
        std::fprintf(stderr, "rings: %s\n", error.c_str());
        return false;
    }
    if (!initDisplay(*config.backend, ScreenWidth, ScreenHeight, ScreenBitsPerPixel)) {
        std::fprintf(stderr, "rings: %s\n", displayError().c_str());
        shutdownDisplay();
        return false;
    }
    seedRandom(config.hasSeed ? config.seed : config.backend->milliseconds());
    if (config.recorder != nullptr) {
        config.recorder->writeSeed(randomState);
    }
    appActive = config.backend->startsActive() ? 1 : 0;
    return true;
}

void createScenes() {
    // Value-initialised: every field starts at zero until the scene's own entry points run.
    gameScene = new GameScene();
    selectScene = new SelectScene();
    resultScene = new ResultScene();
    titleScene = new TitleScene();
    shell->backend->hideCursor();
    titleScene->activate();
}

int runMainLoop() {
    bool running = true;
    while (running) {
        Message message{};
        if (takeMessage(message)) {
            if (message == Message::Quit) {
                running = false;
            } else {
                handleMessage(message);
            }
        } else if (appActive == 1 && currentScene != nullptr) {
            if (shell->script != nullptr && !shell->script->hasFrame()) {
                destroyMainWindow(); // the script has run out: close as the system would
            } else {
                currentScene->frame();
                afterFrame();
            }
        } else if (appActive == 0) {
            // Nothing to do until the window comes back; don't spin a core meanwhile.
            shell->backend->idleUntil(shell->backend->milliseconds() + 2);
        }
        switchScene();
    }
    shutdownDisplay();
    return 0;
}

void quitApplication() {
    destroyMainWindow();
    pendingScene = nullptr; // a switch asked for earlier in this pass is cancelled
}

void destroyScenes() {
    delete gameScene;
    delete selectScene;
    delete resultScene;
    delete titleScene;
    gameScene = nullptr;
    selectScene = nullptr;
    resultScene = nullptr;
    titleScene = nullptr;
}

int runApplication(ShellConfig& config) {
    useShellConfig(&config);
    currentScene = nullptr;
    pendingScene = nullptr;
    framesRun = 0;
    lastFrameTime = 0;
    clearSounds();
    setPacingClock(config.backend);

    if (!initApplication(config)) {
        shell = nullptr;
        return 1;
    }
    InputSource* device = config.script != nullptr ? static_cast<InputSource*>(config.script)
                                                   : static_cast<InputSource*>(config.backend);
    if (config.recorder != nullptr) {
        recordingSource = std::make_unique<RecordingSource>(*device, *config.recorder);
        device = recordingSource.get();
    }
    setInputSource(device);

    createScenes();
    BestScoreFile bestScores;
    bestScoreFile = &bestScores;
    bestScores.load(selectScene->bestScores);
    clearInput();
    int exitCode = runMainLoop();
    if (!bestScores.save(selectScene->bestScores) || bestScores.failed()) {
        exitCode = 3; // said on stderr already
    }
    bestScoreFile = nullptr;
    destroyScenes();

    // Each output that could not be written in full has said so; the run then ends with 3.
    if (config.recorder != nullptr && !config.recorder->close()) {
        exitCode = 3;
    }
    if (config.trace != nullptr && !config.trace->close()) {
        exitCode = 3;
    }
    if (config.snapshots != nullptr && !config.snapshots->finish(framesRun)) {
        exitCode = 3;
    }
    setInputSource(nullptr);
    recordingSource.reset();
    setPacingClock(nullptr);
    currentScene = nullptr;
    shell = nullptr;
    return exitCode;
}
