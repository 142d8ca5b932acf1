#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
    std::string error;
    EXPECT_FALSE(writeFileAtomically("pref.dat", old, error));
    EXPECT_EQ(error, std::strerror(EISDIR));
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

ino_t inodeOf(const char* path) {
    struct stat info {};
    return ::lstat(path, &info) == 0 ? info.st_ino : 0;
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
    const ino_t before = inodeOf("pref.dat");
    BestScoreFile idle;
    idle.load(scores);
    idle.saveIfChanged(scores);
    EXPECT_TRUE(idle.save(scores));
    EXPECT_EQ(inodeOf("pref.dat"), before) << "an idle game rewrote the table";

    fs::remove("pref.dat");
    BestScoreFile late; // started before the file was made
    uint32_t lateTable[BestScoreCount] = {};
    late.load(lateTable);
    writeFile("pref.dat", stored);
    const ino_t made = inodeOf("pref.dat");
    lateTable[3] = 1234; // a best equal to the file's
    late.saveIfChanged(lateTable);
    EXPECT_TRUE(late.save(lateTable));
    EXPECT_EQ(inodeOf("pref.dat"), made) << "an equal score rewrote the table";

    Bytes withTail = stored;
    withTail.push_back('x');
    writeFile("pref.dat", withTail);
    EXPECT_TRUE(BestScoreFile().save(lateTable));
    EXPECT_EQ(readFile("pref.dat"), stored);
    EXPECT_EQ(entries(), std::vector<std::string>{"pref.dat"});
}

namespace {

mode_t modeOf(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? info.st_mode & 07777 : 0;
}

struct LinkCase {
    const char* name;
    void (*prepare)();   // makes pref.dat (and what it leads to) in the test's directory
    bool needsRoot;      // changes owners
    const char* refusal; // nullptr: saved
    const char* savedIn; // the file that must then hold the new table
    mode_t mode;         // its permission bits after the save
};

void makeTable(const char* path, mode_t mode) {
    writeFile(path, storedWith(1, 5));
    ::chmod(path, mode);
}

} // namespace

// A link is followed and the file it names updated in place, keeping its permission bits; a save
// into a directory anyone may write (without the sticky bit), or over another user's file or
// link, is refused in one line and leaves everything as it was.
TEST_F(BestScoreSaving, LinksAreFollowedAndForeignOrSharedPlacesRefused) {
    const LinkCase cases[] = {
        {"a plain file of mode 600 keeps it", [] { makeTable("pref.dat", 0600); }, false, nullptr,
         "pref.dat", 0600},
        {"a link to a file elsewhere",
         [] {
             fs::create_directory("kept");
             makeTable("kept/real.dat", 0640);
             fs::create_symlink("kept/real.dat", "pref.dat");
         },
         false, nullptr, "kept/real.dat", 0640},
        {"a chain of two links, one absolute",
         [] {
             fs::create_directories("a/b");
             makeTable("a/b/real.dat", 0600);
             fs::create_symlink(fs::absolute("a/b/real.dat"), "a/link");
             fs::create_symlink("a/link", "pref.dat");
         },
         false, nullptr, "a/b/real.dat", 0600},
        {"a dangling link makes the file it names",
         [] { fs::create_symlink("made.dat", "pref.dat"); }, false, nullptr, "made.dat", 0644},
        {"a directory with the sticky bit",
         [] {
             makeTable("pref.dat", 0644);
             ::chmod(".", 01777);
         },
         false, nullptr, "pref.dat", 0644},
        {"a directory anyone may write",
         [] {
             makeTable("pref.dat", 0644);
             ::chmod(".", 0777);
         },
         false, "its directory is writable by others and not sticky", "pref.dat", 0644},
        {"a link into a directory anyone may write",
         [] {
             fs::create_directory("shared");
             makeTable("shared/real.dat", 0600);
             ::chmod("shared", 0777);
             fs::create_symlink("shared/real.dat", "pref.dat");
         },
         false, "its directory is writable by others and not sticky", "shared/real.dat", 0600},
        {"another user's file",
         [] {
             makeTable("pref.dat", 0666);
             (void)!::chown("pref.dat", 65534, 65534);
         },
         true, "it belongs to another user", "pref.dat", 0666},
        {"a link of another user to the player's file",
         [] {
             makeTable("mine.dat", 0600);
             fs::create_symlink("mine.dat", "pref.dat");
             (void)!::lchown("pref.dat", 65534, 65534);
         },
         true, "it belongs to another user", "mine.dat", 0600},
    };
    const mode_t mask = ::umask(022);
    for (const LinkCase& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            continue; // only root can give a file away; CI runs these as root
        }
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(directory)) {
            fs::remove_all(entry.path());
        }
        ::chmod(".", 0755);
        c.prepare();
        const Bytes before = readFile(c.savedIn);
        BestScoreFile file;
        uint32_t table[BestScoreCount] = {};
        file.load(table);
        table[2] = 9;
        testing::internal::CaptureStderr();
        const bool saved = file.save(table);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, c.refusal == nullptr);
        if (c.refusal == nullptr) {
            uint32_t expected[BestScoreCount] = {};
            expected[1] = before.empty() ? 0 : 5;
            expected[2] = 9;
            EXPECT_EQ(readFile(c.savedIn), encodeBestScores(expected));
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(readFile(c.savedIn), before);
            EXPECT_EQ(said, std::string("rings: cannot save the best scores to 'pref.dat': ") +
                                c.refusal + "; the new best scores of this run are lost\n");
        }
        EXPECT_EQ(modeOf(c.savedIn), c.mode);
        EXPECT_EQ(fs::is_symlink("pref.dat"), std::string(c.savedIn) != "pref.dat");
        for (const auto& entry : fs::recursive_directory_iterator(directory)) {
            EXPECT_EQ(entry.path().filename().string().find(".rings-tmp."), std::string::npos)
                << entry.path();
        }
    }
    ::umask(mask);
    ::chmod(".", 0755);
}
