#include "app/shell.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/best_scores.h"
#include "app/constants.h"
#include "app/pacing.h"
#include "app/random.h"
#include "app/scene.h"
#include "app/scene_table.h"
#include "game/game_scene.h"
#include "platform/core/display.h"
#include "platform/core/input.h"
#include "platform/sound/sound_events.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"

int appActive = 0;
uint64_t framesRun = 0;

namespace {

// Paused or in the background, the loop looks for the window's return this often: a hundred
// looks a second answer a key or a click at once and cost about 1 % of a core.
constexpr uint32_t InactivePollMilliseconds = 10;

// What the loop takes in one pass instead of running a frame.
enum class Message { Quit, EscapeReleased, CloseRequested, Activated, Deactivated, Other };

ShellConfig* shell = nullptr;
bool windowDestroyed = false;
bool quitPosted = false;
// The scenes live as long as the run; the globals of scene.h point into this list.
std::vector<std::unique_ptr<Scene>> scenes;
// The run's best-score file, from startApplication to finishApplication.
std::optional<BestScoreFile> bestScoreFile;

// The window goes away, and with it comes the quit message.
void destroyMainWindow() {
    if (windowDestroyed) {
        return;
    }
    windowDestroyed = true;
    shell->platform.window->destroyWindow();
    quitPosted = true;
}

Message messageFor(SystemEvent event) {
    switch (event) {
    case SystemEvent::EscapeReleased:
        return Message::EscapeReleased;
    case SystemEvent::CloseRequested:
        return Message::CloseRequested;
    case SystemEvent::Activated:
        return Message::Activated;
    case SystemEvent::Deactivated:
        return Message::Deactivated;
    case SystemEvent::Other:
        break;
    }
    return Message::Other;
}

bool takeMessage(Message& message) {
    if (quitPosted) {
        quitPosted = false;
        message = Message::Quit;
        return true;
    }
    SystemEvent event{};
    if (!shell->platform.events->nextEvent(event)) {
        return false;
    }
    message = messageFor(event);
    return true;
}

void handleMessage(Message message) {
    switch (message) {
    case Message::EscapeReleased:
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
        stopSounds(); // no frames for a while: the output fades out instead of breaking off
        break;
    case Message::Quit:
    case Message::Other:
        break;
    }
}

void afterFrame() {
    // A new best score is on disk as soon as its frame has run, however the run ends.
    if (bestScoreFile.has_value()) {
        bestScoreFile->saveIfChanged(selectScene->bestScores);
    }
    for (FrameObserver* observer : shell->observers) {
        observer->frameRan(framesRun, currentScene);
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
    shell->platform.events->setPausable(currentScene == gameScene);
    if (currentScene != nullptr) {
        currentScene->enter();
    }
    pendingScene = nullptr;
}

void createScenes() {
    for (const SceneRow& row : sceneTable) {
        scenes.push_back(row.make());
    }
}

void destroyScenes() {
    scenes.clear();
    for (const SceneRow& row : sceneTable) {
        row.setGlobal(nullptr);
    }
}

bool initApplication(ShellConfig& config) {
    std::string error;
    if (!config.platform.window->openWindow(error)) {
        std::fprintf(stderr, "rings: %s\n", error.c_str());
        return false;
    }
    if (!initDisplay(*config.platform.presenter, ScreenWidth, ScreenHeight, ScreenBitsPerPixel)) {
        std::fprintf(stderr, "rings: %s\n", displayError().c_str());
        shutdownDisplay();
        return false;
    }
    seedRandom(config.hasSeed ? config.seed : config.platform.clock->milliseconds());
    for (FrameObserver* observer : config.observers) {
        observer->runStarted(randomState);
    }
    appActive = config.platform.window->startsActive() ? 1 : 0;
    return true;
}

} // namespace

void useShellConfig(ShellConfig* config) {
    shell = config;
    windowDestroyed = false;
    quitPosted = false;
}

bool runPass() {
    bool running = true;
    Message message{};
    if (takeMessage(message)) {
        if (message == Message::Quit) {
            running = false;
        } else {
            handleMessage(message);
        }
    } else if (appActive == 1 && currentScene != nullptr) {
        currentScene->frame();
        afterFrame();
    } else if (appActive == 0) {
        // Nothing to do until the window comes back; don't spin a core meanwhile.
        SystemClock& clock = *shell->platform.clock;
        clock.idleUntil(clock.milliseconds() + InactivePollMilliseconds);
    }
    switchScene();
    return running;
}

int runMainLoop() {
    while (runPass()) {
    }
    shutdownDisplay();
    return 0;
}

void quitApplication() {
    destroyMainWindow();
    pendingScene = nullptr; // a switch asked for earlier in this pass is cancelled
}

bool startApplication(ShellConfig& config) {
    useShellConfig(&config);
    currentScene = nullptr;
    pendingScene = nullptr;
    framesRun = 0;
    clearSounds();
    setPacingClock(config.platform.clock);

    if (!initApplication(config)) {
        setPacingClock(nullptr);
        shell = nullptr;
        return false;
    }
    setInputSource(config.platform.input);
    createScenes();
    config.platform.window->hideCursor();
    titleScene->activate();
    bestScoreFile.emplace();
    bestScoreFile->load(selectScene->bestScores);
    clearInput();
    return true;
}

int finishApplication() {
    shutdownDisplay();
    int exitCode = 0;
    if (!bestScoreFile->save(selectScene->bestScores) || bestScoreFile->failed()) {
        exitCode = 3; // said on stderr already
    }
    bestScoreFile.reset();
    destroyScenes();
    for (FrameObserver* observer : shell->observers) {
        if (!observer->runEnded()) {
            exitCode = 3;
        }
    }
    setInputSource(nullptr);
    setPacingClock(nullptr);
    currentScene = nullptr;
    pendingScene = nullptr;
    shell = nullptr;
    return exitCode;
}

int runApplication(ShellConfig& config) {
    if (!startApplication(config)) {
        return 1;
    }
    runMainLoop();
    return finishApplication();
}
