// The best-score file where POSIX alone has a say: permission bits, FIFOs, links and owners.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/best_scores.h"
#include "best_scores_support.h"

namespace {

namespace fs = std::filesystem;
using namespace best_scores_support;

} // namespace

// What only POSIX can put in pref.dat's place, as AFileThatCannotBeReadIsNeverReplaced.
TEST_F(BestScoreSaving, AFileOfModeZeroOrAFifoIsNeverReplaced) {
    ASSERT_EQ(::mkfifo("pref.dat", 0644), 0);
    expectNeverReplaced(*this, "(not a regular file)");
    fs::remove("pref.dat");
    if (::geteuid() == 0) {
        return; // permissions stop nothing for root; the e2e damaged-file check runs this one
    }
    writeFile("pref.dat", storedWith(2, 7));
    fs::permissions("pref.dat", fs::perms::none);
    expectNeverReplaced(*this, "(Permission denied)");
    fs::permissions("pref.dat", fs::perms::owner_all);
    EXPECT_EQ(readFile("pref.dat"), storedWith(2, 7));
}

// A read-only directory refuses the temporary file: the old file stays, and the failure is said
// once, not again until the table changes.
TEST_F(BestScoreSaving, AFailedSaveInAReadOnlyDirectoryLeavesTheOldFile) {
    if (::geteuid() == 0) {
        return; // permissions stop nothing for root; the e2e damaged-file check runs this one
    }
    const Bytes old = storedWith(3, 1234);
    writeFile("pref.dat", old);
    BestScoreFile file;
    file.load(scores);
    scores[3] = 99999;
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
