// A save killed at any moment (kill -9: no handler, no cleanup) leaves pref.dat holding either the
// old table or the new one, whole, in its stored form: never a mix, never a short or empty file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "app/best_scores.h"
#include "app/scene.h"
#include "scenes/select_scene.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Two tables whose stored forms differ in length as well as content, so any blend of the two,
// or a file cut short, matches neither.
void tableOne(uint32_t (&scores)[BestScoreCount]) {
    for (int s = 0; s < BestScoreCount; ++s) {
        scores[s] = 1000u + static_cast<uint32_t>(s); // no 0x0A byte: 80 stored bytes
    }
}
void tableTwo(uint32_t (&scores)[BestScoreCount]) {
    for (int s = 0; s < BestScoreCount; ++s) {
        scores[s] = 0x0A0A0A0Au - static_cast<uint32_t>(s); // mostly line feeds: ~140 bytes
    }
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The child: saves the two tables by turns, as fast as it can, until it is killed.
[[noreturn]] void saveForever(int readyFd) {
    SelectScene scene;
    selectScene = &scene;
    uint32_t one[BestScoreCount], two[BestScoreCount];
    tableOne(one);
    tableTwo(two);
    const char ready = 1;
    (void)!::write(readyFd, &ready, 1);
    for (uint64_t round = 0;; ++round) {
        const uint32_t(&table)[BestScoreCount] = round % 2 == 0 ? two : one;
        for (int16_t s = 0; s < BestScoreCount; ++s) {
            scene.setBestScore(s, table[s]);
        }
        saveBestScores(scene.bestScores);
    }
}

} // namespace

TEST(BestScoreSave, KilledAtRandomMomentsLeavesOneWholeTable) {
    const fs::path previous = fs::current_path();
    const fs::path directory =
        fs::temp_directory_path() / ("rings-kill-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    fs::current_path(directory);

    uint32_t one[BestScoreCount], two[BestScoreCount];
    tableOne(one);
    tableTwo(two);
    const Bytes storedOne = encodeBestScores(one);
    const Bytes storedTwo = encodeBestScores(two);
    ASSERT_NE(storedOne.size(), storedTwo.size());
    ASSERT_TRUE(writeFileAtomically("pref.dat", storedOne));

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

    fs::current_path(previous);
    fs::remove_all(directory);
}
