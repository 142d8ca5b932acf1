#include "app/run_observers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/recorder.h"
#include "app/snapshot_files.h"
#include "app/trace.h"
#include "platform/core/display.h"

void TraceObserver::frameRan(uint64_t frame, const Scene* scene) {
    trace.writeFrame(frame, scene);
}

bool TraceObserver::runEnded() {
    return trace.close();
}

void SnapshotObserver::frameRan(uint64_t frame, const Scene*) {
    files.frameDrawn(frame, backBufferView());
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
    const char* report = std::getenv("RINGS_REPORT_FIRST_FRAME");
    if (report != nullptr && std::strcmp(report, "1") == 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "rings: first frame presented at %lld.%09ld\n",
                     static_cast<long long>(now.tv_sec), now.tv_nsec);
    }
}
