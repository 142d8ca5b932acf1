// One run of the game wired up: the platform's services wrapped by the script and the recorder,
// and the trace, snapshots and checks as observers. The entry point, the tests, the benchmarks
// and the browser all start their runs here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/recorder.h"
#include "app/run_observers.h"
#include "app/run_sources.h"
#include "app/script.h"
#include "app/shell.h"

class ProofKeeper;
class SnapshotFiles;
class TraceWriter;

// What a run is made of besides the platform. Everything named must outlive the run.
struct RunRequest {
    bool hasSeed = false; // otherwise the script's seed, if it has one, or else the clock
    uint32_t seed = 0;
    const InputScript* script = nullptr;   // replaces the device and supplies Escape and close
    Recorder* recorder = nullptr;          // writes what the frames sampled
    ProofKeeper* proofs = nullptr;         // keeps the recording that proves each new best
    TraceWriter* trace = nullptr;          // one line per frame run
    SnapshotFiles* snapshots = nullptr;    // --snapshot files, written as their frames come
    std::vector<FrameObserver*> observers; // told after the trace and the snapshots
};

// Holds the wrappers and observers of one run and the shell's configuration that uses them;
// for a driver of its own (startApplication, runPass, finishApplication).
class GameRun {
  public:
    GameRun(const Platform& platform, const RunRequest& request);
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;
    ShellConfig& config() { return shellConfig; }

  private:
    // Wraps the run's input and messages so that `log` hears them.
    struct LogWrappers {
        std::optional<RecordingSource> source;
        std::optional<RecordingEvents> events;
    };
    void wrapFor(InputLog& log, LogWrappers& wrappers);
    std::optional<ScriptPlayer> player;
    std::optional<ScriptEvents> scriptEvents;
    LogWrappers recording;
    LogWrappers proofRecording;
    std::optional<RecorderObserver> recorderObserver;
    FirstFrameReport firstFrameReport;
    std::optional<TraceObserver> traceObserver;
    std::optional<SnapshotObserver> snapshotObserver;
    ShellConfig shellConfig;
};

// Runs the game to its end on the platform; returns the exit code (1 when start-up fails).
int runGame(const Platform& platform, const RunRequest& request);
// The same with no window, no device and a virtual clock.
int runHeadlessGame(const RunRequest& request);
