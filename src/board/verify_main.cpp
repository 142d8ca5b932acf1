// The replay program of the board: run by the server in a child process, in a working directory
// holding bmp/, the recording as "script" and perhaps the pref.dat the run started from. It
// replays the recording headless with the game's own code and prints one verdict line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/constants.h"
#include "app/data_paths.h"
#include "app/game_run.h"
#include "app/script.h"
#include "app/shell.h"
#include "board/sandbox.h"
#include "board/verdict_line.h"
#include "platform/core/display.h"
#include "scenes/result_scene.h"

namespace {

// The highest total that a tally of the stage shows, and the frames run.
class TallyWatch final : public FrameObserver {
  public:
    explicit TallyWatch(int16_t stage) : stage(stage) {}
    void frameRan(uint64_t, const Scene* scene) override {
        ++frames;
        if (scene == resultScene && resultScene->stage == stage) {
            best = std::max<int64_t>(best, resultScene->finalValues[Total]);
        }
    }
    uint64_t frames = 0;
    int64_t best = -1;

  private:
    int16_t stage;
};

uint64_t framesIn(const InputScript& script) {
    uint64_t frames = 0;
    ScriptCursor cursor(script);
    while (!cursor.atEnd()) {
        const ScriptItem item = cursor.take();
        if (item.kind == ScriptItemKind::Frame) {
            frames += item.count;
        }
    }
    return frames;
}

int say(const ReplayVerdict& verdict) {
    std::printf("%s\n", formatVerdict(verdict).c_str());
    return std::fflush(stdout) == 0 ? 0 : 3;
}

ReplayVerdict replay(int16_t stage) {
    ReplayVerdict verdict;
    InputScript script;
    std::string error;
    if (!loadScript("script", script, error)) {
        verdict.kind = ReplayVerdict::BadScript;
        verdict.message = error.rfind("rings: ", 0) == 0 ? error.substr(7) : error;
        return verdict;
    }
    verdict.frames = framesIn(script);
    if (verdict.frames > MaxReplayFrames) {
        verdict.kind = ReplayVerdict::TooLong;
        return verdict;
    }
    useDataPlaces(findDataPlaces(currentEnvironment()));
    setDrawingSkipped(true);
    TallyWatch watch(stage);
    RunRequest request;
    request.script = &script;
    request.observers.push_back(&watch);
    const int exitCode = runHeadlessGame(request);
    if (exitCode != 0) {
        verdict.message = "the replay ended with exit code " + std::to_string(exitCode);
        return verdict;
    }
    verdict.kind = ReplayVerdict::Replayed;
    verdict.frames = watch.frames;
    verdict.best = watch.best;
    return verdict;
}

} // namespace

int main(int argc, char** argv) {
    // Before the recording is even read: no socket, no other program.
    if (!refuseNetworkAndPrograms()) {
        std::fprintf(stderr, "rings-verify: cannot install the system call filter\n");
        return 1;
    }
    char* end = nullptr;
    const long stage = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || *end != '\0' || stage < 0 || stage >= StageCount) {
        std::fprintf(stderr, "rings-verify: usage: rings-verify STAGE (in the run's directory)\n");
        return 2;
    }
    return say(replay(static_cast<int16_t>(stage))); // 0..19, checked above
}
