/*
 * Checks where the game looks for its pictures and sounds, where it keeps the best scores, and how
 * it makes directories that only their owner may enter. The tests of places hand findDataPlaces an
 * environment and fakeIsDirectory, which answers from the shared set existing, so directories can
 * be made up without touching the disk; each case fills that set before the call. The tests of
 * private directories work on the real file system, below a temporary directory that their fixture
 * makes before each test and removes after it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/data_paths.h"

namespace {

// The data directory this build installs to, as CMake configured it.
const std::string Installed = RINGS_INSTALLED_DATA_DIR;

// The directories that exist for the case at hand. It outlives a case, so a loop that did not
// assign it would see the directories of the case before.
std::set<std::string> existing;

// Matches the exact spelling: "/opt/x/bin//bmp" would not pass for "/opt/x/bin/bmp", so the tables
// also pin how paths are joined.
bool fakeIsDirectory(const std::string& path) {
    return existing.count(path) != 0;
}

struct PlacesCase {
    const char* name;
    // Filled by position in the rows: whether bmp/ is in the working directory, the program's
    // directory, XDG_DATA_HOME, HOME, whether sound/ is in the working directory, and the system's
    // roaming data directory.
    DataEnvironment environment;
    std::set<std::string> directories;
    // Empty both when the working directory wins and when no place does; found tells the two
    // apart.
    std::string root;
    bool found;
    // The places in the order tried, ending with the first that holds the pictures, or all of them
    // when none does.
    std::vector<std::string> searched;
    // Empty when there is no roaming data and neither XDG_DATA_HOME nor HOME is absolute. In the
    // classic layout it is the bare file name, and the directory is empty.
    std::string bestScoresFile;
    std::string bestScoresDirectory;
};

TEST(DataPlaces, FirstPlaceHoldingBitmapsWinsAndBestScoresFollowTheXdgRules) {
    // The whole search for a program in /opt/x/bin. The third place comes from the parent of that
    // directory, /opt/x, with share/rings added. With no program path known, only the first and
    // last places remain.
    const std::vector<std::string> allFour = {"./bmp", "/opt/x/bin/bmp", "/opt/x/share/rings/bmp",
                                              Installed + "/bmp"};
    const PlacesCase cases[] = {
        {"classic layout in the working directory",
         {true, "/opt/x/bin", "/xdg", "/home/p", false, ""},
         {"/opt/x/bin/bmp"},
         "",
         true,
         {"./bmp"},
         "pref.dat",
         ""},
        {"beside the program",
         {false, "/opt/x/bin", "/xdg", "/home/p", false, ""},
         {"/opt/x/bin/bmp", "/opt/x/share/rings/bmp"},
         "/opt/x/bin",
         true,
         {"./bmp", "/opt/x/bin/bmp"},
         "/xdg/rings/pref.dat",
         "/xdg/rings"},
        {"the prefix the program sits in",
         {false, "/opt/x/bin", "", "/home/p", false, ""},
         {"/opt/x/share/rings/bmp", Installed + "/bmp"},
         "/opt/x/share/rings",
         true,
         {"./bmp", "/opt/x/bin/bmp", "/opt/x/share/rings/bmp"},
         "/home/p/.local/share/rings/pref.dat",
         "/home/p/.local/share/rings"},
        {"the built-in data directory, a relative XDG_DATA_HOME ignored",
         {false, "/opt/x/bin", "relative/xdg", "/home/p/", false, ""},
         {Installed + "/bmp"},
         Installed,
         true,
         allFour,
         "/home/p/.local/share/rings/pref.dat",
         "/home/p/.local/share/rings"},
        {"nowhere, and no usable home",
         {false, "/opt/x/bin", "", "home/p", false, ""},
         {},
         "",
         false,
         allFour,
         "",
         ""},
        {"nowhere, no HOME at all, but an absolute XDG_DATA_HOME",
         {false, "/opt/x/bin", "/xdg/", "", false, ""},
         {"/opt/x/bmp"},
         "",
         false,
         allFour,
         "/xdg/rings/pref.dat",
         "/xdg/rings"},
        {"the system's roaming data wins over XDG, in the system's spelling",
         {false, "C:\\Games\\Rings", "/xdg", "/home/p", false, "C:\\Users\\p\\AppData\\Roaming"},
         {"C:\\Games\\Rings/bmp"},
         "C:\\Games\\Rings",
         true,
         {"./bmp", "C:\\Games\\Rings/bmp"},
         "C:\\Users\\p\\AppData\\Roaming\\Rings\\pref.dat",
         "C:\\Users\\p\\AppData\\Roaming\\Rings"},
        {"the classic layout even with roaming data",
         {true, "C:\\Games\\Rings", "", "", false, "C:\\Users\\p\\AppData\\Roaming"},
         {"C:\\Games\\Rings/bmp"},
         "",
         true,
         {"./bmp"},
         "pref.dat",
         ""},
        {"no executable path known",
         {false, "", "/xdg", "", false, ""},
         {Installed + "/bmp"},
         Installed,
         true,
         {"./bmp", Installed + "/bmp"},
         "/xdg/rings/pref.dat",
         "/xdg/rings"},
    };
    for (const PlacesCase& c : cases) {
        SCOPED_TRACE(c.name);
        existing = c.directories;
        const DataPlaces places = findDataPlaces(c.environment, fakeIsDirectory);
        EXPECT_EQ(places.root, c.root);
        EXPECT_EQ(places.found, c.found);
        EXPECT_EQ(places.searched, c.searched);
        EXPECT_EQ(places.bestScoresFile, c.bestScoresFile);
        EXPECT_EQ(places.bestScoresDirectory, c.bestScoresDirectory);
    }
}

// The sounds are the game's own: sound/ in the working directory, then the same places as the
// pictures in the same order, whatever layout the pictures and best scores follow.
TEST(DataPlaces, SoundsAreLookedForInTheWorkingDirectoryThenTheDataPlaces) {
    struct SoundCase {
        const char* name;
        DataEnvironment environment;
        std::set<std::string> directories;
        // The working directory gives plain "sound" here, though the search list spells it
        // "./sound". Empty when no place has the sounds.
        std::string soundDirectory;
        std::vector<std::string> searched;
    };
    const std::vector<std::string> allFour = {"./sound", "/opt/x/bin/sound",
                                              "/opt/x/share/rings/sound", Installed + "/sound"};
    // The first value of the environment, for bmp/, must not steer the sounds: in the second row
    // it is true, yet the search goes on to /opt/x/bin/sound. In the fourth row a bmp/ beside the
    // program does not stop the search either.
    const SoundCase cases[] = {
        {"both in the working directory",
         {true, "/opt/x/bin", "", "/home/p", true, ""},
         {"/opt/x/bin/sound"},
         "sound",
         {"./sound"}},
        {"the classic layout's bmp/ without sound/: the build's beside the program",
         {true, "/opt/x/bin", "", "/home/p", false, ""},
         {"/opt/x/bin/bmp", "/opt/x/bin/sound"},
         "/opt/x/bin/sound",
         {"./sound", "/opt/x/bin/sound"}},
        {"sound/ here though the pictures are installed",
         {false, "/opt/x/bin", "", "/home/p", true, ""},
         {"/opt/x/share/rings/bmp", "/opt/x/share/rings/sound"},
         "sound",
         {"./sound"}},
        {"the installed prefix",
         {false, "/opt/x/bin", "", "/home/p", false, ""},
         {"/opt/x/bin/bmp", "/opt/x/share/rings/sound", Installed + "/sound"},
         "/opt/x/share/rings/sound",
         {"./sound", "/opt/x/bin/sound", "/opt/x/share/rings/sound"}},
        {"nowhere",
         {true, "/opt/x/bin", "", "/home/p", false, ""},
         {"/opt/x/bin/bmp"},
         "",
         allFour},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        existing = c.directories;
        const DataPlaces places = findDataPlaces(c.environment, fakeIsDirectory);
        EXPECT_EQ(places.soundDirectory, c.soundDirectory);
        EXPECT_EQ(places.soundsSearched, c.searched);
    }
}

// Two levels above Installed is its prefix. A program in that prefix's bin/ leads back to
// share/rings there, which is Installed itself, so two roots are expected instead of three.
TEST(DataPlaces, AProgramInsideTheBuiltInPrefixLooksThereOnce) {
    const std::filesystem::path installed(Installed);
    const std::string bin = (installed.parent_path().parent_path() / "bin").string();
    const std::vector<std::string> roots = installedRoots(bin);
    EXPECT_EQ(roots, (std::vector<std::string>{bin, Installed}));
}

struct PrivateDirectories : ::testing::Test {
    void SetUp() override {
        // The process id keeps test programs running at the same time apart; the removal below
        // clears what an earlier process with the same id may have left.
        base = std::filesystem::temp_directory_path() /
               ("rings-data-paths-" + std::to_string(::getpid()));
        std::filesystem::remove_all(base);
        std::filesystem::create_directory(base);
    }
    void TearDown() override { std::filesystem::remove_all(base); }
    // The permission bits, set-id and sticky bits included. A failed stat gives 0, which matches
    // neither 0755 nor 0700, so a missing directory fails the checks.
    static unsigned modeOf(const std::filesystem::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    std::filesystem::path base;
};

TEST_F(PrivateDirectories, EveryNewDirectoryIsTheOwnersAloneAndOldOnesKeepTheirMode) {
    // The mode is then set with chmod, because what create_directory gives depends on the umask.
    std::filesystem::create_directory(base / "old");
    ::chmod((base / "old").c_str(), 0755);
    const std::filesystem::path target = base / "old" / "share" / "rings";
    ASSERT_TRUE(makePrivateDirectories(target.string()));
    EXPECT_EQ(modeOf(base / "old"), 0755u);
    // The level in between is new as well, so it must be as private as the last one.
    EXPECT_EQ(modeOf(base / "old" / "share"), 0700u);
    EXPECT_EQ(modeOf(target), 0700u);
    // Again, with everything there: nothing to do, still true.
    EXPECT_TRUE(makePrivateDirectories(target.string() + "/"));
}

TEST_F(PrivateDirectories, AFileInTheWayIsAFailure) {
    std::ofstream(base / "plain") << "x";
    errno = 0;
    EXPECT_FALSE(makePrivateDirectories((base / "plain").string()));
    EXPECT_EQ(errno, ENOTDIR);
    // Cleared again, or the ENOTDIR of the first call could pass for that of the second. There the
    // file stands in the middle of the path; before, it was the target itself.
    errno = 0;
    EXPECT_FALSE(makePrivateDirectories((base / "plain" / "rings").string()));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(makePrivateDirectories(""));
}

} // namespace
