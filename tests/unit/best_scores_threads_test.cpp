// Games saving side by side, as threads of one process: each save takes its turn at the
// directory's lock as a save of another process would (best_scores_kill_test.cpp has the same
// with processes), every save goes through, and pref.dat is always one whole table that keeps
// every game's bests.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "app/atomic_file.h"
#include "app/best_scores.h"
#include "best_scores_support.h"
#include "working_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace best_scores_support;

// Holds each of the games until all have come (std::latch of mingw's C++ library was seen to
// hang under Wine).
class StartTogether {
  public:
    explicit StartTogether(int games) : missing(games) {}
    void arriveAndWait() {
        missing.fetch_sub(1);
        while (missing.load() > 0) {
            std::this_thread::yield();
        }
    }

  private:
    std::atomic<int> missing;
};

} // namespace

TEST(BestScoreSave, ThreadsSavingAtOnceAllSucceedAndLeaveOneWholeTable) {
    const WorkingDirectory work("threads-" + currentTestName());
    uint32_t one[BestScoreCount], two[BestScoreCount];
    tableOne(one);
    tableTwo(two);
    constexpr int Saves = 100;
    int failed[2] = {};
    StartTogether start(2);
    std::thread games[2];
    for (int g = 0; g < 2; ++g) {
        games[g] = std::thread([&, g] {
            const Bytes stored = encodeBestScores(g == 0 ? one : two);
            std::string error;
            start.arriveAndWait();
            for (int i = 0; i < Saves; ++i) {
                failed[g] += writeFileAtomically("pref.dat", stored, error) ? 0 : 1;
            }
        });
    }
    for (std::thread& game : games) {
        game.join();
    }
    EXPECT_EQ(failed[0] + failed[1], 0);
    expectOneOfTheTablesAlone(work.path, one, two);
}

// Stage 3 goes to the first game, stage 11 to the second; a game's k-th new best is 1000 k
// (first) or 7 k (second), the 20th the last, each saved as it comes and again at exit.
TEST(BestScoreSave, TwoGameThreadsClearingDifferentStagesBothKeepTheirBests) {
    const WorkingDirectory work("threads-" + currentTestName());
    constexpr int Rounds = 5;
    constexpr uint32_t Bests = 20;
    for (int round = 0; round < Rounds; ++round) {
        fs::remove("pref.dat");
        bool saved[2] = {};
        StartTogether loaded(2);
        std::thread games[2];
        for (int g = 0; g < 2; ++g) {
            games[g] = std::thread([&, g] {
                BestScoreFile file;
                uint32_t scores[BestScoreCount] = {};
                file.load(scores);
                loaded.arriveAndWait(); // both loaded: from here on they race
                for (uint32_t k = 1; k <= Bests; ++k) {
                    scores[g == 0 ? 3 : 11] = g == 0 ? 1000 * k : 7 * k;
                    file.saveIfChanged(scores);
                }
                saved[g] = file.save(scores) && !file.failed();
            });
        }
        for (std::thread& game : games) {
            game.join();
        }
        EXPECT_TRUE(saved[0] && saved[1]) << "a save failed in round " << round;
        uint32_t expected[BestScoreCount] = {};
        expected[3] = 20000;
        expected[11] = 140;
        ASSERT_EQ(readFile("pref.dat"), encodeBestScores(expected)) << "round " << round;
    }
}
