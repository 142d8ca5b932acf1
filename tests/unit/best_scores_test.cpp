#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/atomic_file.h"
#include "app/best_scores.h"
#include "working_directory.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

Bytes storedWith(int stage, uint32_t score) {
    uint32_t scores[BestScoreCount] = {};
    scores[stage] = score;
    return encodeBestScores(scores);
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs each test in a fresh directory of its own, with a table to load into and save from.
struct BestScoreSaving : ::testing::Test {
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    WorkingDirectory work{"pref-" + currentTestName()};
    const fs::path directory = work.path;
    uint32_t scores[BestScoreCount] = {};
};

// A process id that is certainly not running: a child that has exited and been reaped.
pid_t goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

void makeOld(const std::string& path, int seconds) {
    const timeval now = {::time(nullptr) - seconds, 0};
    const timeval times[2] = {now, now};
    ::utimes(path.c_str(), times);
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
TEST_F(BestScoreSaving, AFileThatCannotBeReadIsNeverReplaced) {
    struct Case {
        const char* name;
        void (*prepare)();
        bool asRootToo; // permissions stop nothing for root
        const char* reason;
    };
    const Case cases[] = {
        {"mode 000",
         [] {
             writeFile("pref.dat", storedWith(2, 7));
             fs::permissions("pref.dat", fs::perms::none);
         },
         false, "(Permission denied)"},
        {"a directory", [] { fs::create_directory("pref.dat"); }, true, "(not a regular file)"},
        {"a FIFO", [] { ::mkfifo("pref.dat", 0644); }, true, "(not a regular file)"},
    };
    for (const Case& c : cases) {
        if (!c.asRootToo && ::geteuid() == 0) {
            continue; // the e2e damaged-file check runs this one as an unprivileged user
        }
        SCOPED_TRACE(c.name);
        fs::remove_all("pref.dat");
        c.prepare();
        struct stat before {};
        ASSERT_EQ(::lstat("pref.dat", &before), 0);

        uint32_t table[BestScoreCount] = {};
        BestScoreFile file;
        file.load(table);
        EXPECT_EQ(table[2], 0u);
        testing::internal::CaptureStderr();
        file.saveIfChanged(table); // nothing new: no save is tried
        table[4] = 500;
        file.saveIfChanged(table);
        EXPECT_FALSE(file.save(table));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(file.failed());
        EXPECT_EQ(said, std::string("rings: cannot save the best scores to 'pref.dat': it could "
                                    "not be read ") +
                            c.reason +
                            ", so it is left as it was; the new best scores of this run are "
                            "lost\n");
        struct stat after {};
        ASSERT_EQ(::lstat("pref.dat", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
        EXPECT_EQ(entries(), std::vector<std::string>{"pref.dat"});
        fs::permissions("pref.dat", fs::perms::owner_all);
        if (fs::is_regular_file("pref.dat")) {
            EXPECT_EQ(readFile("pref.dat"), storedWith(2, 7));
        }
    }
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

TEST_F(BestScoreSaving, AFailedSaveLeavesTheOldFileSaysSoOnceAndNoTemporaryFile) {
    const Bytes old = storedWith(3, 1234);
    writeFile("pref.dat", old);
    BestScoreFile file;
    file.load(scores);
    scores[3] = 99999;
    if (::geteuid() != 0) {
        // A read-only directory refuses the temporary file.
        fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
        testing::internal::CaptureStderr();
        file.saveIfChanged(scores);
        file.saveIfChanged(scores); // not tried again until the table changes
        EXPECT_FALSE(file.save(scores));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "rings: cannot save the best scores to 'pref.dat': Permission denied; the new "
                  "best scores of this run are lost\n");
        EXPECT_TRUE(file.failed());
        fs::permissions(directory, fs::perms::owner_all);
        EXPECT_EQ(readFile("pref.dat"), old);
    }
    // A directory where the file should be cannot be replaced.
    fs::remove("pref.dat");
    fs::create_directory("pref.dat");
    EXPECT_FALSE(writeFileAtomically("pref.dat", old));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory("pref.dat"));
    EXPECT_EQ(entries(), std::vector<std::string>{"pref.dat"});
}

// Only leftovers that nothing can still be writing are cleared: their process is gone, or they
// are over a minute old. Another save under way, and anyone else's files, are left alone.
TEST_F(BestScoreSaving, ASaveClearsOnlyTemporaryFilesThatAreProvablyStale) {
    const std::string gone = std::to_string(goneProcess());
    const std::string alive = std::to_string(::getppid());
    struct Case {
        std::string name;
        int ageSeconds;
        bool cleared;
    };
    const Case cases[] = {
        {".pref.dat." + gone + ".Ab12Cd", 0, true},      // its process is gone
        {".pref.dat." + alive + ".Ab12Cd", 0, false},    // a save under way elsewhere
        {".pref.dat." + alive + ".Ef34Gh", 61, true},    // under way for over a minute: stale
        {".pref.dat." + alive + ".Ij56Kl", 50, false},   // not yet a minute
        {".pref.dat.Ab12Cd", 3600, false},               // no process named: not ours
        {".pref.dat.backup", 3600, false},               // the player's own
        {".pref.dat." + gone + ".Ab12C", 3600, false},   // not mkstemp's six characters
        {".pref.dat.x" + gone + ".Ab12Cd", 3600, false}, // not a process id
        {".other.dat." + gone + ".Ab12Cd", 3600, false}, // another file's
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
