// A save killed at any moment (kill -9: no handler, no cleanup) leaves pref.dat holding either the
// old table or the new one, whole, in its stored form: never a mix, never a short or empty file.
// Games saving side by side never lose each other's best scores.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/atomic_file.h"
#include "app/best_scores.h"
#include "best_scores_support.h"
#include "working_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace best_scores_support;

// The child of the kill test: writes the two tables by turns, as fast as it can, until it is
// killed. (A best-score save keeps the higher scores, so it would write table two once and then
// nothing; the replacement under it is what a kill must not break.)
[[noreturn]] void saveForever(int readyFd) {
    uint32_t one[BestScoreCount], two[BestScoreCount];
    tableOne(one);
    tableTwo(two);
    const char ready = 1;
    (void)!::write(readyFd, &ready, 1);
    std::string error;
    for (uint64_t round = 0;; ++round) {
        writeFileAtomically("pref.dat", encodeBestScores(round % 2 == 0 ? two : one), error);
    }
}

// The child of the concurrent test: `saves` saves of one table; the exit status is how many failed.
[[noreturn]] void saveMany(const uint32_t (&table)[BestScoreCount], int saves) {
    int failures = 0;
    std::string error;
    for (int i = 0; i < saves; ++i) {
        failures += writeFileAtomically("pref.dat", encodeBestScores(table), error) ? 0 : 1;
    }
    ::_exit(failures > 255 ? 255 : failures);
}

} // namespace

// Two games saving at once: every save goes through, and the file is always one whole table.
TEST(BestScoreSave, ConcurrentSavesAllSucceedAndLeaveOneWholeTable) {
    const WorkingDirectory work("concurrent");

    uint32_t one[BestScoreCount], two[BestScoreCount];
    tableOne(one);
    tableTwo(two);
    constexpr int Saves = 300;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            saveMany(c == 0 ? one : two, Saves);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves of process " << child << " failed";
    }
    expectOneOfTheTablesAlone(work.path, one, two);
}

// Two games, each clearing a stage of its own and saving at once, over and over: neither save
// may take back the other's best, whichever comes last. Stage 3 goes to the first game, stage 11
// to the second; a game's k-th new best is 1000 k (first) or 7 k (second), the 20th the last.
TEST(BestScoreSave, TwoGamesClearingDifferentStagesBothKeepTheirBests) {
    const fs::path previous = fs::current_path();
    const fs::path directory =
        fs::temp_directory_path() / ("rings-two-games-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    fs::current_path(directory);
    constexpr int Rounds = 10;
    constexpr int Bests = 20;
    for (int round = 0; round < Rounds; ++round) {
        fs::remove("pref.dat");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int c = 0; c < 2; ++c) {
            children[c] = ::fork();
            ASSERT_GE(children[c], 0);
            if (children[c] == 0) {
                ::close(go[1]);
                BestScoreFile file;
                uint32_t scores[BestScoreCount] = {};
                file.load(scores);
                char byte = 0;
                (void)!::read(go[0], &byte, 1); // both loaded: from here on they race
                for (uint32_t k = 1; k <= Bests; ++k) {
                    scores[c == 0 ? 3 : 11] = c == 0 ? 1000 * k : 7 * k;
                    file.saveIfChanged(scores);
                }
                ::_exit(file.save(scores) && !file.failed() ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]); // end of file: both go
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "a save failed in round " << round;
        }
        uint32_t expected[BestScoreCount] = {};
        expected[3] = 20000;
        expected[11] = 140;
        ASSERT_EQ(readFile("pref.dat"), encodeBestScores(expected)) << "round " << round;
    }
    fs::current_path(previous);
    fs::remove_all(directory);
}

TEST(BestScoreSave, KilledAtRandomMomentsLeavesOneWholeTable) {
    const WorkingDirectory work("kill");

    uint32_t one[BestScoreCount], two[BestScoreCount];
    tableOne(one);
    tableTwo(two);
    const Bytes storedOne = encodeBestScores(one);
    const Bytes storedTwo = encodeBestScores(two);
    ASSERT_NE(storedOne.size(), storedTwo.size());
    std::string error;
    ASSERT_TRUE(writeFileAtomically("pref.dat", storedOne, error)) << error;

    // Fixed seed: a failure can be replayed. Delays spread over a few saves' worth of time, so
    // the kills land in every step of a save: mkstemp, write, fsync, rename, the directory's fsync.
    std::mt19937 random(20240601u);
    std::uniform_int_distribution<int> delayMicroseconds(0, 6000);
    constexpr int Rounds = 200;
    int sawOne = 0, sawTwo = 0;
    for (int round = 0; round < Rounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            saveForever(ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving child ended by itself, status " << status;

        const Bytes now = readFile("pref.dat");
        if (now == storedOne) {
            ++sawOne;
        } else if (now == storedTwo) {
            ++sawTwo;
        } else {
            ADD_FAILURE() << "round " << round << ": pref.dat holds " << now.size()
                          << " bytes that are neither table";
            break;
        }
    }
    // Both outcomes seen: the kills did not all fall before the first save or in one place.
    EXPECT_GT(sawOne, 0);
    EXPECT_GT(sawTwo, 0);
    RecordProperty("old_or_first", sawOne);
    RecordProperty("second", sawTwo);
}
