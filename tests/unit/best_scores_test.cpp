#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/atomic_file.h"
#include "app/best_scores.h"
#include "best_scores_support.h"
#include "platform/core/file_system.h"
#include "test_processes.h"

namespace {

namespace fs = std::filesystem;
using namespace best_scores_support;

// Sets a file's time of last change the given number of seconds back.
void makeOld(const std::string& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

// Which file a path names, followed through links: the same number means the same file.
uint64_t fileNumber(const char* path) {
    return identifyFile(path).number;
}

} // namespace

TEST(BestScoreFormat, LineFeedsAreStoredAsPairsAndEverythingElseUnchanged) {
    struct Case {
        uint32_t score;
        Bytes firstBytes;
        size_t fileSize;
    };
    const Case cases[] = {
        {10, {0x0D, 0x0A, 0x00, 0x00, 0x00}, 81},
        {2573, {0x0D, 0x0D, 0x0A, 0x00, 0x00}, 81},
        {13, {0x0D, 0x00, 0x00, 0x00}, 80},
        {0x0A0A0A0A, {0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A}, 84},
    };
    for (const Case& c : cases) {
        const Bytes stored = storedWith(0, c.score);
        EXPECT_EQ(stored.size(), c.fileSize) << c.score;
        EXPECT_TRUE(std::equal(c.firstBytes.begin(), c.firstBytes.end(), stored.begin()))
            << c.score;
        uint32_t back[BestScoreCount] = {};
        ASSERT_TRUE(decodeBestScores(stored.data(), stored.size(), back));
        EXPECT_EQ(back[0], c.score);
    }
}

TEST(BestScoreFormat, EveryByteValueRoundTrips) {
    uint32_t scores[BestScoreCount];
    for (uint32_t seed = 0; seed < 64; ++seed) {
        for (int s = 0; s < BestScoreCount; ++s) {
            scores[s] = (seed * 2654435761u) ^ (static_cast<uint32_t>(s) * 0x0A0D0A0Du);
        }
        scores[seed % BestScoreCount] = 4294967295u;
        const Bytes stored = encodeBestScores(scores);
        uint32_t back[BestScoreCount] = {};
        ASSERT_TRUE(decodeBestScores(stored.data(), stored.size(), back));
        EXPECT_TRUE(std::equal(std::begin(scores), std::end(scores), std::begin(back)));
    }
}

TEST(BestScoreFormat, ShortInputChangesNothingAndTailIsIgnored) {
    uint32_t back[BestScoreCount] = {7, 7};
    Bytes short79(79, 0x01);
    EXPECT_FALSE(decodeBestScores(short79.data(), short79.size(), back));
    EXPECT_EQ(back[0], 7u);

    // 80 stored bytes that hold one pair give only 79 logical ones.
    Bytes withPair(80, 0);
    withPair[0] = 0x0D;
    withPair[1] = 0x0A;
    EXPECT_FALSE(decodeBestScores(withPair.data(), withPair.size(), back));

    // A lone CR is a byte of its own; bytes after the 80th logical one are ignored.
    Bytes longer(90, 0x00);
    longer[0] = 0x0D;
    longer[80] = 0x0A;
    ASSERT_TRUE(decodeBestScores(longer.data(), longer.size(), back));
    EXPECT_EQ(back[0], 13u);
    EXPECT_EQ(back[19], 0u);
}

TEST_F(BestScoreSaving, MissingFileLeavesZerosAndExitWritesAFullTable) {
    BestScoreFile file;
    file.load(scores);
    EXPECT_EQ(scores[0], 0u);
    EXPECT_TRUE(file.save(scores));
    EXPECT_EQ(readFile("pref.dat"), Bytes(80, 0));
    EXPECT_FALSE(file.failed());
}

TEST_F(BestScoreSaving, LoadsWhatWasSavedAndOverwritesLongOrShortFiles) {
    scores[0] = 10;
    scores[19] = 4294967295u;
    EXPECT_TRUE(BestScoreFile().save(scores));
    EXPECT_EQ(readFile("pref.dat").size(), 81u);

    uint32_t fresh[BestScoreCount] = {};
    BestScoreFile().load(fresh);
    EXPECT_EQ(fresh[0], 10u);
    EXPECT_EQ(fresh[19], 4294967295u);

    for (const Bytes& damaged : {Bytes(79, 0x05), Bytes(200, 0x05)}) {
        writeFile("pref.dat", damaged);
        uint32_t again[BestScoreCount] = {};
        BestScoreFile file;
        file.load(again);
        EXPECT_EQ(again[0], damaged.size() == 79 ? 0u : 0x05050505u);
        EXPECT_TRUE(file.save(again));
        EXPECT_EQ(readFile("pref.dat").size(), 80u);
    }
}

// A file that is there but cannot be read is never replaced: every save refuses, in one line for
// the whole run that names the file and the reason and says whether new best scores are lost.
// (best_scores_posix_test.cpp has the kinds only POSIX has.)
TEST_F(BestScoreSaving, AFileThatCannotBeReadIsNeverReplaced) {
    fs::create_directory("pref.dat");
    expectNeverReplaced(*this, "(not a regular file)");
}

TEST_F(BestScoreSaving, ARunWithoutANewBestSaysSoWhenItsSaveIsRefused) {
    fs::create_directory("pref.dat");
    BestScoreFile file;
    file.load(scores);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.save(scores));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "rings: cannot save the best scores to 'pref.dat': it could not be read (not a "
              "regular file), so it is left as it was; this run set no new best score\n");
}

// A new best score reaches the disk at once, so a run that dies afterwards keeps it.
TEST_F(BestScoreSaving, ANewBestIsSavedAsSoonAsItIsInTheTable) {
    writeFile("pref.dat", Bytes(79, 0x05)); // too short: the run starts from zeros
    BestScoreFile file;
    file.load(scores);
    file.saveIfChanged(scores);
    EXPECT_EQ(readFile("pref.dat"), Bytes(79, 0x05)) << "saved with nothing new";
    scores[3] = 1234;
    file.saveIfChanged(scores);
    EXPECT_EQ(readFile("pref.dat"), storedWith(3, 1234));
    EXPECT_TRUE(file.save(scores));
    EXPECT_EQ(readFile("pref.dat"), storedWith(3, 1234));
}

// (best_scores_posix_test.cpp has a directory that refuses the temporary file.)
TEST_F(BestScoreSaving, AFailedSaveLeavesTheOldFileSaysSoOnceAndNoTemporaryFile) {
    // A directory where the file should be cannot be replaced.
    const Bytes old = storedWith(3, 1234);
    fs::create_directory("pref.dat");
    std::string error;
    EXPECT_FALSE(writeFileAtomically("pref.dat", old, error));
    EXPECT_EQ(error, std::strerror(EISDIR));
    EXPECT_TRUE(fs::is_directory("pref.dat"));
    EXPECT_EQ(entries(), std::vector<std::string>{"pref.dat"});
}

// Only leftovers that nothing can still be writing are cleared: their process is gone, or they
// are over a minute old. Another save under way, and anyone else's files, are left alone.
TEST_F(BestScoreSaving, ASaveClearsOnlyTemporaryFilesThatAreProvablyStale) {
    const std::string gone = goneProcessId();
    const std::string alive = livingProcessId();
    struct Case {
        std::string name;
        int ageSeconds;
        bool cleared;
    };
    const std::string ours = ".pref.dat.rings-tmp.";
    const Case cases[] = {
        {ours + gone + ".Ab12Cd", 0, true},                        // its process is gone
        {ours + alive + ".Ab12Cd", 0, false},                      // a save under way elsewhere
        {ours + alive + ".Ef34Gh", 61, true},                      // over a minute: stale
        {ours + alive + ".Ij56Kl", 50, false},                     // not yet a minute
        {ours + "Ab12Cd", 3600, false},                            // no process named
        {ours + gone + ".Ab12C", 3600, false},                     // not six characters
        {ours + "x" + gone + ".Ab12Cd", 3600, false},              // not a process id
        {".other.dat.rings-tmp." + gone + ".Ab12Cd", 3600, false}, // another file's
        // The player's own files, whatever their shape, without the game's marker.
        {".pref.dat.backup", 3600, false},
        {".pref.dat.2024.backup", 3600, false},
        {".pref.dat." + gone + ".Ab12Cd", 3600, false},
        {".pref.dat.rings-tmp", 3600, false},
    };
    for (const Case& c : cases) {
        writeFile(c.name, Bytes(40, 1));
        makeOld(c.name, c.ageSeconds);
    }
    EXPECT_TRUE(BestScoreFile().save(scores));
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(c.name), !c.cleared) << c.name;
    }
    EXPECT_EQ(readFile("pref.dat"), Bytes(80, 0));
}

namespace {

// Two games in one directory, each loading at start, setting new bests frame by frame (each
// followed by the save after its frame) and saving at exit, in the order of a case's steps.
struct GameStep {
    int game;       // 0 or 1
    int stage;      // -1: the game exits (its last save)
    uint32_t score; // the new best of that stage
};

struct TwoGamesCase {
    const char* name;
    std::vector<std::pair<int, uint32_t>> before; // pref.dat at start; empty: no file
    std::vector<GameStep> steps;
    std::vector<std::pair<int, uint32_t>> after; // the table pref.dat must hold at the end
};

Bytes storedTable(const std::vector<std::pair<int, uint32_t>>& entries) {
    uint32_t scores[BestScoreCount] = {};
    for (const auto& [stage, score] : entries) {
        scores[stage] = score;
    }
    return encodeBestScores(scores);
}

} // namespace

// A save keeps, stage by stage, the higher of its table and the file's, so whichever game exits
// last, no game takes back another's best.
TEST_F(BestScoreSaving, GamesSideBySideKeepEachOthersBests) {
    constexpr int Exit = -1;
    const TwoGamesCase cases[] = {
        {"an idle game exits after the other's new best",
         {},
         {{1, 0, 375075}, {1, Exit, 0}, {0, Exit, 0}},
         {{0, 375075}}},
        {"different stages, the first game exits first",
         {},
         {{0, 0, 100}, {1, 1, 200}, {0, Exit, 0}, {1, Exit, 0}},
         {{0, 100}, {1, 200}}},
        {"different stages, the second game exits first",
         {},
         {{0, 0, 100}, {1, 1, 200}, {1, Exit, 0}, {0, Exit, 0}},
         {{0, 100}, {1, 200}}},
        {"one stage: the higher best stays, whoever saves last",
         {{2, 40}},
         {{0, 2, 900}, {1, 2, 500}, {1, Exit, 0}, {0, Exit, 0}},
         {{2, 900}}},
        {"bests of the file before either game are kept",
         {{5, 50}, {19, 4294967295u}},
         {{0, 5, 60}, {1, 7, 10}, {0, Exit, 0}, {1, Exit, 0}},
         {{5, 60}, {7, 10}, {19, 4294967295u}}},
    };
    for (const TwoGamesCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("pref.dat");
        if (!c.before.empty()) {
            writeFile("pref.dat", storedTable(c.before));
        }
        BestScoreFile files[2];
        uint32_t tables[2][BestScoreCount] = {};
        for (int g = 0; g < 2; ++g) {
            files[g].load(tables[g]);
        }
        for (const GameStep& step : c.steps) {
            if (step.stage == Exit) {
                EXPECT_TRUE(files[step.game].save(tables[step.game]));
            } else {
                tables[step.game][step.stage] = step.score;
                files[step.game].saveIfChanged(tables[step.game]);
            }
        }
        EXPECT_EQ(readFile("pref.dat"), storedTable(c.after));
        EXPECT_FALSE(files[0].failed() || files[1].failed());
    }
}

// A save that changes nothing leaves the file as it is (the same file, not a copy), equal scores
// included; a missing file is still made at exit, and a file that is more than its table is
// written whole.
TEST_F(BestScoreSaving, ASaveWithNothingNewLeavesTheTableAlone) {
    const Bytes stored = storedWith(3, 1234);
    writeFile("pref.dat", stored);
    const uint64_t before = fileNumber("pref.dat");
    BestScoreFile idle;
    idle.load(scores);
    idle.saveIfChanged(scores);
    EXPECT_TRUE(idle.save(scores));
    EXPECT_EQ(fileNumber("pref.dat"), before) << "an idle game rewrote the table";

    fs::remove("pref.dat");
    BestScoreFile late; // started before the file was made
    uint32_t lateTable[BestScoreCount] = {};
    late.load(lateTable);
    writeFile("pref.dat", stored);
    const uint64_t made = fileNumber("pref.dat");
    lateTable[3] = 1234; // a best equal to the file's
    late.saveIfChanged(lateTable);
    EXPECT_TRUE(late.save(lateTable));
    EXPECT_EQ(fileNumber("pref.dat"), made) << "an equal score rewrote the table";

    Bytes withTail = stored;
    withTail.push_back('x');
    writeFile("pref.dat", withTail);
    EXPECT_TRUE(BestScoreFile().save(lateTable));
    EXPECT_EQ(readFile("pref.dat"), stored);
    EXPECT_EQ(entries(), std::vector<std::string>{"pref.dat"});
}
