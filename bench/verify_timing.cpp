// How fast the board verifies runs, in processor time of the replay's child process against the
// time the run took to play (30 ms a frame): a ten-minute run is 20 000 frames, and the goal is
// to verify it in 0.2 s of one core or less, 3 000 times real time.
//
// Side by side for each script, in turns: the board's verification (the sandboxed rings-verify,
// bitmaps decoded, drawing skipped), the game's own headless run without a snapshot (drawing
// skipped) and the same run made to draw every frame (a snapshot of its last frame asked for).
// Then verifications per second of wall time with 1, 2 and 4 verifying at once, each replaying
// the ten-minute run, against the cores: throughput should grow in step with them.
// Usage: verify_timing [--repeat N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/verification.h"

namespace {

double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Ten minutes of play from random buttons held ten frames each, seeded: it goes through the
// title and the grid into stages, crashes and tallies as a player would.
std::string tenMinutes() {
    static const char* words[] = {"-", "F", "UF", "DF", "LF", "RF", "U", "D"};
    std::string text = "seed 5\n";
    uint32_t state = 11;
    for (int i = 0; i < 2000; ++i) {
        state = state * 214013 + 2531011;
        text += std::string(words[(state >> 16) % 8]) + " x10\n";
    }
    return text;
}

struct Script {
    std::string name;
    std::string text;
    int stage;
    uint64_t frames = 0;
};

// The game run as a child in dir: with a snapshot of frame `drawTo` when it is not negative.
double gameCpu(const std::string& scriptPath, const std::string& dir, long drawTo) {
    const double before = childCpuSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        const std::string game = std::string(RINGS_RUN_DIR) + "/rings";
        const std::string snapshot = std::to_string(drawTo) + ":last.bmp";
        if (drawTo >= 0) {
            execl(game.c_str(), "rings", "--headless", "--input", scriptPath.c_str(), "--snapshot",
                  snapshot.c_str(), nullptr);
        } else {
            execl(game.c_str(), "rings", "--headless", "--input", scriptPath.c_str(), nullptr);
        }
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
    return childCpuSeconds() - before;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double verificationsPerSecond(const VerifierSetup& setup, const Script& script, int processes) {
    std::atomic<int> done{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int p = 0; p < processes; ++p) {
        threads.emplace_back([&] {
            while (std::chrono::steady_clock::now() < until) {
                verifyRun(setup, script.stage, 0, script.text, "");
                ++done;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return done / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int repeat = argc == 3 && std::strcmp(argv[1], "--repeat") == 0 ? std::atoi(argv[2]) : 5;
    VerifierSetup setup;
    setup.program = std::string(RINGS_RUN_DIR) + "/rings-verify";
    setup.bitmaps = std::string(RINGS_RUN_DIR) + "/bmp";
    char scratchPattern[] = "/tmp/rings-verify-timing-XXXXXX";
    setup.scratch = mkdtemp(scratchPattern);
    std::vector<Script> scripts;
    for (int s = 1; s <= 4; ++s) {
        scripts.push_back(
            {"clear-stage-" + std::to_string(s),
             readText(std::string(RINGS_SOURCE_DIR) + "/scripts/screenshots/clear-stage-" +
                      std::to_string(s) + ".txt"),
             s - 1});
    }
    scripts.push_back({"ten-minutes", tenMinutes(), 0});
    scripts.push_back({"three-hours-title", "seed 0\n- x360000\n", 0});
    const std::string work = setup.scratch + "/game";
    std::filesystem::create_directory(work);
    std::filesystem::create_symlink(setup.bitmaps, work + "/bmp");
    std::printf("%-18s %7s %10s %9s %11s %11s %7s\n", "script", "frames", "verify ms", "x real",
                "game ms", "drawn ms", "drawn/");
    for (Script& script : scripts) {
        const std::string path = setup.scratch + "/" + script.name + ".txt";
        std::ofstream(path) << script.text;
        std::vector<double> verify, skipped, drawn;
        for (int r = 0; r < repeat; ++r) {
            const double before = childCpuSeconds();
            const Verdict verdict = verifyRun(setup, script.stage, 0, script.text, "");
            verify.push_back(childCpuSeconds() - before);
            script.frames = static_cast<uint64_t>(verdict.frames);
            skipped.push_back(gameCpu(path, work, -1));
            drawn.push_back(gameCpu(path, work, static_cast<long>(script.frames) - 1));
        }
        const double v = median(verify);
        std::printf("%-18s %7llu %10.1f %9.0f %11.1f %11.1f %7.1f\n", script.name.c_str(),
                    static_cast<unsigned long long>(script.frames), v * 1000,
                    static_cast<double>(script.frames) * 0.030 / v, median(skipped) * 1000,
                    median(drawn) * 1000, median(drawn) / median(skipped));
    }
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("\nverifying the ten-minute run at once (%u cores seen)\n", cores);
    double single = 0;
    for (const int processes : {1, 2, 4}) {
        const double rate = verificationsPerSecond(setup, scripts[4], processes);
        single = processes == 1 ? rate : single;
        std::printf("%d verifying: %6.1f verifications/s, %.2f x one\n", processes, rate,
                    rate / single);
    }
    std::filesystem::remove_all(setup.scratch);
    return 0;
}
