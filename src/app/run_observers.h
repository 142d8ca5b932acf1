// The observers a run can have besides its checks: the trace, the snapshots, the recorder's seed
// and close, and the report of the first frame for start-up timing.
#pragma once

#include <cstdint>

#include "app/shell.h"

class Recorder;
class SnapshotFiles;
class TraceWriter;

// One trace line per frame; the file is closed at the end of the run.
class TraceObserver final : public FrameObserver {
  public:
    explicit TraceObserver(TraceWriter& trace) : trace(trace) {}
    void frameRan(uint64_t frame, const Scene* scene) override;
    bool runEnded() override;

  private:
    TraceWriter& trace;
};

// Saves the back buffer after each requested frame; at the end, says which could not be saved.
class SnapshotObserver final : public FrameObserver {
  public:
    explicit SnapshotObserver(SnapshotFiles& files) : files(files) {}
    void frameRan(uint64_t frame, const Scene* scene) override;
    bool runEnded() override;

  private:
    SnapshotFiles& files;
    uint64_t framesSeen = 0;
};

// The recording starts with the seed the run was given and is closed at its end; the frames and
// Escape releases are recorded by the sources that wrap the device and the window's messages.
class RecorderObserver final : public FrameObserver {
  public:
    explicit RecorderObserver(Recorder& recorder) : recorder(recorder) {}
    void runStarted(uint32_t seed) override;
    void frameRan(uint64_t, const Scene*) override {}
    bool runEnded() override;

  private:
    Recorder& recorder;
};

// With RINGS_REPORT_FIRST_FRAME=1, tells when the first frame has been shown, on the clock a
// launcher can read.
class FirstFrameReport final : public FrameObserver {
  public:
    void frameRan(uint64_t frame, const Scene* scene) override;
};
