// Whole runs in-process: a fresh working directory with the generated bitmaps, and a headless run
// of an input script that leaves its trace in a file.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/game_run.h"
#include "app/script.h"
#include "app/trace.h"
#include "working_directory.h"

namespace wholerun {

namespace fs = std::filesystem;

// A fresh working directory with the generated bitmaps, as the play command sets up. Two runs
// in the same directory share its pref.dat, as two runs of the program would.
class RunDirectory : public WorkingDirectory {
  public:
    explicit RunDirectory(const std::string& name) : WorkingDirectory("run-" + name) {
        const fs::path bitmaps = fs::path(RINGS_RUN_DIR) / "bmp";
        std::error_code noLinks; // a system without symbolic links gets a copy
        fs::create_directory_symlink(bitmaps, path / "bmp", noLinks);
        if (noLinks) {
            fs::copy(bitmaps, path / "bmp", fs::copy_options::recursive);
        }
    }
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct RunResult {
    int exitCode = -1;
    std::string traceBytes;
    std::vector<std::string> trace; // one entry per frame run
};

// With RINGS_SCRIPT_DUMP naming a directory, every script run here is also left there, so that
// the browser checks replay the very same runs (tests/web).
inline void dumpScript(const std::string& text) {
    const char* dump = std::getenv("RINGS_SCRIPT_DUMP");
    if (dump == nullptr || *dump == '\0') {
        return;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' ? c : '_';
    }
    static int runs = 0;
    std::ofstream(fs::path(dump) / (name + "." + std::to_string(++runs) + ".txt"), std::ios::binary)
        << text;
}

// Runs the script headless in the current directory, as `rings --headless --input` does, with
// whatever else `request` asks for (recorder, proofs, observers, snapshots); the trace goes to
// traceFile.
inline RunResult runScript(const std::string& text, RunRequest request = {},
                           const std::string& traceFile = "trace.jsonl") {
    InputScript script;
    std::string error;
    EXPECT_TRUE(parseScript(text, "test", script, error)) << error;
    TraceWriter trace;
    EXPECT_TRUE(trace.open(traceFile, error)) << error;
    request.script = &script;
    request.trace = &trace;
    RunResult result;
    result.exitCode = runHeadlessGame(request);
    trace.close();
    result.traceBytes = readFile(traceFile);
    result.trace = splitLines(result.traceBytes);
    return result;
}

// The same, with the script left for the browser checks too.
inline RunResult runHeadless(const std::string& text, RunRequest request = {},
                             const std::string& traceFile = "trace.jsonl") {
    dumpScript(text);
    return runScript(text, std::move(request), traceFile);
}

// Title frames 0-2 (Fire in 2), select frame 3, Fire in select frame 4: stage 0 runs from
// frame 5. Ready lasts 56 updates, so the first Play update is frame 60.
inline const std::string ToStageZero = "seed 0\n- x2\nF\n-\nF\n";

// Stage 0 cleared with Fire held. From the start point the sparks of the first bursts fly back
// along y 240 into the ship, so after two shots at y 240 the ship steps 30 pixels down (frames
// 72-81) and fires from (100, 270) until the Clear wait is over (frame 729).
//
// The first shot leaves in frame 60 at x 124 and is at 132 + 8n n frames later; the ring's square
// begins at 500 - 64 = 436, so it hits in frame 98. The 21 scoring hits (1 + 4 + 16) come in
// chains of 11, 6 and 4: 5060 + 910 + 300 = 6270. The last spark leaves in frame 673, with
// stageFrame 2 + (673 - 60) = 615, and the last hit (frame 596) leaves the combo timer at
// 99 - 77 = 22, where it stands still during Clear. Clear lasts frames 673-729.
//
// The tally (stage 0, score 6270, maxCombo 11, 615 frames): seconds 615 / 30 = 20, combo bonus
// 5 * 11^3 = 6655, time bonus 300000000 / 615 = 487804, total 500729. Counting up without Fire
// the score takes 6007, 6085, 6163, 6241, then +1 a frame: 33 frames (730-762); the best combo 11
// frames (763-773).
inline const std::string ClearStageZero = ToStageZero + "F x67\nDF x10\nF x648\n";

} // namespace wholerun
