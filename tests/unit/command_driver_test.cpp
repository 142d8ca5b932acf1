// The one driver of a command line, as the program and the page's replay call it: the same
// options reach a run on either host, and a host without a window refuses what needs one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/core/headless_backend.h"
#include "whole_run_support.h"

namespace {

// Counts the calls of headlessBackend. The test zeroes it before each run, so afterwards it tells
// whether that run got as far as making a backend.
int backendsMade = 0;

std::unique_ptr<Backend> headlessBackend(const Options&) {
    ++backendsMade;
    return std::make_unique<HeadlessBackend>();
}

struct DriverCase {
    const char* what;
    bool headlessOnly; // the page's host
    std::vector<const char*> arguments;
    int exitCode;
    std::vector<const char*> written; // the files the run leaves; no other file is made
    const char* stderrLine;           // its one line, or empty for none
};

} // namespace

TEST(CommandDriver, BothHostsRunTheSameCommandLine) {
    const DriverCase cases[] = {
        {"desktop, headless",
         false,
         {"--headless", "--input", "s.txt", "--trace", "t.jsonl", "--sound-log", "l.txt"},
         0,
         {"t.jsonl", "l.txt", "pref.dat"},
         ""},
        {"page",
         true,
         {"--headless", "--input", "s.txt", "--trace", "t.jsonl", "--sound-log", "l.txt"},
         0,
         {"t.jsonl", "l.txt", "pref.dat"},
         ""},
        {"page, a window asked for",
         true,
         {"--window", "--input", "s.txt", "--trace", "t.jsonl"},
         2,
         {},
         "rings: the page runs only headless commands\n"},
        {"page, a proof to send",
         true,
         {"--submit", "0", "--board", "http://127.0.0.1:9/"},
         2,
         {},
         "rings: --submit: the page sends no runs; submit from the program\n"},
        {"page, no such script",
         true,
         {"--headless", "--input", "none.txt", "--sound-log", "l.txt"},
         2,
         {},
         "rings: none.txt: No such file or directory\n"},
    };
    for (const DriverCase& c : cases) {
        // Made afresh for each case and before s.txt is written: the script, the logs and the
        // listing below all use relative paths, so files left by an earlier case would count as
        // this one's.
        const wholerun::RunDirectory directory("driver");
        std::ofstream("s.txt") << "seed 0\n- x2\nF\n- x3\nesc\n";
        std::vector<const char*> argv{"rings"};
        // The program's name takes argv[0], as main would receive it, and the case's options
        // follow.
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        backendsMade = 0;
        ::testing::internal::CaptureStderr();
        const int exitCode =
            runCommandLine(static_cast<int>(argv.size()), argv.data(),
                           CommandHost{c.headlessOnly, headlessBackend, nullptr, nullptr});
        // Ends the capture and compares the whole text, so an extra line fails as surely as a
        // missing one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderrLine) << c.what;
        EXPECT_EQ(exitCode, c.exitCode) << c.what;
        // A run that succeeds makes exactly one backend. A refused one must be refused before any
        // is made, the missing script none.txt included.
        EXPECT_EQ(backendsMade, c.exitCode == 0 ? 1 : 0) << c.what;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            // The test itself put s.txt there, and bmp is passed over too; any other name counts
            // as left by the run.
            if (name != "s.txt" && name != "bmp") {
                left.push_back(name);
            }
        }
        // directory_iterator promises no order, so both lists are sorted before they are compared.
        std::sort(left.begin(), left.end());
        std::vector<std::string> written(c.written.begin(), c.written.end());
        std::sort(written.begin(), written.end());
        // Equality also catches files too many: the last case names l.txt for its sound log, yet
        // the missing script must end the run before that file appears.
        EXPECT_EQ(left, written) << c.what;
    }
}
