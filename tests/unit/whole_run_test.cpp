// Whole runs, headless and in-process: an input script and the facts its trace must show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/script.h"
#include "app/shell.h"
#include "app/trace.h"
#include "platform/headless_backend.h"

namespace {

namespace fs = std::filesystem;

// A fresh working directory with the generated bitmaps, as the play command sets up.
class RunDirectory {
  public:
    explicit RunDirectory(const std::string& name)
        : previous(fs::current_path()),
          path(fs::temp_directory_path() / ("rings-run-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(path);
        fs::create_directories(path);
        fs::create_directory_symlink(fs::path(RINGS_RUN_DIR) / "bmp", path / "bmp");
        fs::current_path(path);
    }
    ~RunDirectory() {
        fs::current_path(previous);
        fs::remove_all(path);
    }
    fs::path previous;
    fs::path path;
};

struct RunResult {
    int exitCode = -1;
    std::vector<std::string> trace;
};

RunResult runScript(const std::string& text) {
    InputScript script;
    std::string error;
    EXPECT_TRUE(parseScript(text, "test", script, error)) << error;
    ScriptPlayer player(script);
    TraceWriter trace;
    EXPECT_TRUE(trace.open("trace.jsonl", error)) << error;
    HeadlessBackend backend;
    ShellConfig config;
    config.backend = &backend;
    config.hasSeed = script.hasSeed;
    config.seed = script.seed;
    config.script = &player;
    config.trace = &trace;
    RunResult result;
    result.exitCode = runApplication(config);
    std::ifstream in("trace.jsonl");
    for (std::string line; std::getline(in, line);) {
        result.trace.push_back(line);
    }
    return result;
}

struct Fact {
    size_t frame;
    std::string fragment; // must appear in that frame's line
};

struct WholeRun {
    const char* name;
    const char* script;
    size_t frames; // trace lines expected
    std::vector<Fact> facts;
};

const WholeRun wholeRuns[] = {
    {"TitleToSelect",
     "seed 0\n- x2\nF\n- x3\n",
     6,
     {{0, R"({"frame":0,"scene":"title",)"},
      {2, R"("scene":"title","rng":)"},
      {3, R"({"frame":3,"scene":"select","rng":1594990229,"cursor":0,"highlightX":0,"highlightY":80,"highlightVX":0,"highlightVY":0,"orbitPhase":1,"bestScores":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"}}},
    {"EmptyScriptEndsBeforeAnyFrame", "", 0, {}},
    {"EscapeOnTheTitleQuits", "- x5\nesc\n- x5\n", 5, {{4, R"("scene":"title")"}}},
};

class WholeRunTest : public ::testing::TestWithParam<WholeRun> {};

} // namespace

TEST_P(WholeRunTest, TraceShowsTheFacts) {
    const WholeRun& run = GetParam();
    RunDirectory directory(run.name);
    const RunResult result = runScript(run.script);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.trace.size(), run.frames);
    for (const Fact& fact : run.facts) {
        ASSERT_LT(fact.frame, result.trace.size());
        EXPECT_NE(result.trace[fact.frame].find(fact.fragment), std::string::npos)
            << "frame " << fact.frame << " lacks " << fact.fragment << "\n  line: "
            << result.trace[fact.frame];
    }
    // Every run ends through the normal exit, which writes the best scores.
    EXPECT_TRUE(fs::exists("pref.dat"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, WholeRunTest, ::testing::ValuesIn(wholeRuns),
                         [](const auto& info) { return std::string(info.param.name); });
