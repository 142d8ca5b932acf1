// The application shell: start-up, the main loop with its scene switches, and shutdown.
#pragma once

#include <cstdint>

class SystemBackend;
class ScriptPlayer;
class Recorder;
class TraceWriter;
class SnapshotFiles;
class Scene;

// Told about every frame after it has been drawn and shown, before the scene switch.
class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    virtual void frameRan(uint64_t frame, const Scene* scene) = 0;
};

struct ShellConfig {
    SystemBackend* backend = nullptr;
    bool hasSeed = false; // otherwise the clock seeds the generator
    uint32_t seed = 0;
    ScriptPlayer* script = nullptr;     // replaces the device and supplies esc/close
    Recorder* recorder = nullptr;       // writes what the frames sampled
    TraceWriter* trace = nullptr;       // one line per frame run
    SnapshotFiles* snapshots = nullptr; // --snapshot files, written as their frames come
    FrameObserver* observer = nullptr;  // checks of whole runs
};

extern int appActive;
extern uint64_t framesRun; // frames run since start-up

// The whole program after the command line: returns the exit code (1 when start-up fails, 3 when
// an output or the best scores could not be written).
int runApplication(ShellConfig& config);

// The loop's collaborators, for driving runMainLoop on its own (tests).
void useShellConfig(ShellConfig* config);

bool initApplication(ShellConfig& config);
void createScenes();
int runMainLoop();
void quitApplication();
void destroyScenes();
