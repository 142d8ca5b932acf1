// The application shell: start-up, the main loop with its scene switches, and shutdown.
//
// The loop is one pass at a time: runPass takes one message or runs one frame, then makes the
// scene switch asked for. The desktop drives passes back to back (runMainLoop); a browser runs
// them from its own callbacks when a frame is due.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/backend.h"

class Scene;

// Told about the run: its start, every frame after it has been drawn and shown (before the
// scene switch), and its end. Traces, snapshots and the checks of whole runs are observers.
class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    // The generator has just been seeded with seed; no scene has run yet.
    virtual void runStarted(uint32_t seed) { (void)seed; }
    virtual void frameRan(uint64_t frame, const Scene* scene) = 0;
    // Best scores are saved and the scenes are gone. False when an output of the observer could
    // not be written in full (it has said so); the run then ends with 3.
    virtual bool runEnded() { return true; }
};

struct ShellConfig {
    Platform platform;
    bool hasSeed = false; // otherwise the clock seeds the generator
    uint32_t seed = 0;
    std::vector<FrameObserver*> observers; // told in this order
};

extern int appActive;
extern uint64_t framesRun; // frames run since start-up

// The whole program after the command line: returns the exit code (1 when start-up fails, 3 when
// an output or the best scores could not be written).
int runApplication(ShellConfig& config);

// The same in three steps, for a driver of its own: startApplication (false when start-up
// fails, and then nothing else is called), runPass until it returns false, finishApplication.
bool startApplication(ShellConfig& config);
// One message or one frame, then the scene switch; false once the quit message is taken.
bool runPass();
// Returns the exit code.
int finishApplication();

// The loop's collaborators, for driving runPass or runMainLoop on its own (tests).
void useShellConfig(ShellConfig* config);
// The desktop driver: passes back to back until quit, then the display is shut down.
int runMainLoop();
void quitApplication();
