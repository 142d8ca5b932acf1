/*
 * Passes a run's start, frame and end calls on to the trace, the snapshots, the recorder and the
 * start-up report. The observers keep references, so what they report to must outlive them.
 */
#include "app/run_observers.h"

#include "app/recorder.h"
#include "app/snapshot_files.h"
#include "app/trace.h"
#include "platform/core/display.h"
#include "platform/core/startup_report.h"

void TraceObserver::frameRan(uint64_t frame, const Scene* scene) {
    trace.writeFrame(frame, scene);
}

bool TraceObserver::runEnded() {
    return trace.close();
}

void SnapshotObserver::frameRan(uint64_t frame, const Scene*) {
    files.frameDrawn(frame, backBufferView());
    // Frames count from 0, so after frame 9 this is 10.
    framesSeen = frame + 1;
}

bool SnapshotObserver::runEnded() {
    return files.finish(framesSeen);
}

void RecorderObserver::runStarted(uint32_t seed) {
    recorder.writeSeed(seed);
}

bool RecorderObserver::runEnded() {
    return recorder.close();
}

void FirstFrameReport::frameRan(uint64_t frame, const Scene*) {
    if (frame != 0) {
        return;
    }
    reportStartupMoment("first frame presented");
}
