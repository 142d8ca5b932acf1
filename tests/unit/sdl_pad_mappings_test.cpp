// Controller mapping files: where they are looked for, which files are read at all, and that
// their mappings reach SDL with the environment's own still winning.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_pad_mappings.h"
#include "working_directory.h"

namespace {

namespace fs = std::filesystem;

// Sets or unsets a variable for the scope of a test.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        const char* old = std::getenv(name);
        if (old != nullptr) {
            previous = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name;
    std::optional<std::string> previous;
};

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PadMappingPathsTest, DataDirectoryThenTheConfigurationDirectory) {
    struct Case {
        const char* configHome;
        const char* home;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/p", {"gamecontrollerdb.txt", "/cfg/rings/gamecontrollerdb.txt"}},
        {nullptr,
         "/home/p",
         {"gamecontrollerdb.txt", "/home/p/.config/rings/gamecontrollerdb.txt"}},
        // A relative directory in the environment would depend on where the game was started.
        {"cfg", "/home/p", {"gamecontrollerdb.txt", "/home/p/.config/rings/gamecontrollerdb.txt"}},
        {"", "home", {"gamecontrollerdb.txt"}},
        {nullptr, nullptr, {"gamecontrollerdb.txt"}},
    };
    for (const Case& c : cases) {
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(padMappingPaths("gamecontrollerdb.txt"), c.expected)
            << "XDG_CONFIG_HOME " << (c.configHome ? c.configHome : "unset") << ", HOME "
            << (c.home ? c.home : "unset");
    }
    // The game's own file is wherever its pictures were found.
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(padMappingPaths("/usr/share/rings/gamecontrollerdb.txt"),
              (std::vector<std::string>{"/usr/share/rings/gamecontrollerdb.txt",
                                        "/cfg/rings/gamecontrollerdb.txt"}));
}

TEST(PadMappingFileTest, OnlyARegularFileOfASaneSizeIsRead) {
    WorkingDirectory dir("pad-files");
    writeFile(dir.path / "plain.txt", "a line\nanother\n");
    writeFile(dir.path / "empty.txt", "");
    fs::create_directory(dir.path / "folder");
    ASSERT_EQ(mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    // Sparse: five megabytes on paper, nothing on the disk.
    { std::ofstream(dir.path / "huge.txt"); }
    fs::resize_file(dir.path / "huge.txt", 5u * 1024 * 1024);
    writeFile(dir.path / "locked.txt", "secret\n");
    fs::permissions(dir.path / "locked.txt", fs::perms::none);
    const bool rootReadsAnything = ::access((dir.path / "locked.txt").c_str(), R_OK) == 0;

    struct Case {
        const char* name;
        bool read;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"plain.txt", true, "a line\nanother\n", ""},
        {"empty.txt", true, "", ""},
        {"missing.txt", false, "", ""}, // not there: nothing to say
        {"folder", false, "", "not a regular file"},
        {"fifo", false, "", "not a regular file"}, // refused without waiting for a writer
        {"huge.txt", false, "", "file too large"},
        {"locked.txt", rootReadsAnything, rootReadsAnything ? "secret\n" : "",
         rootReadsAnything ? "" : "Permission denied"},
    };
    for (const Case& c : cases) {
        std::string text;
        std::string error;
        EXPECT_EQ(readPadMappingFile((dir.path / c.name).string(), text, error), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(text, c.text) << c.name;
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// What the player hears of a mapping file: nothing for one that is fine or empty, else one line
// naming it with the game's own reason.
TEST(PadMappingFileTest, AnEmptyFileIsSilentAndARefusalNamesTheFile) {
    WorkingDirectory dir("rings-pad-refusals");
    struct Case {
        const char* name;
        void (*make)(const fs::path& file);
        const char* said; // after "rings: ignoring PATH"
    };
    const Case cases[] = {
        {"empty", [](const fs::path& file) { writeFile(file, ""); }, nullptr},
        {"only a comment", [](const fs::path& file) { writeFile(file, "# none yet\n"); }, nullptr},
        {"a directory", [](const fs::path& file) { fs::create_directories(file); },
         ": not a regular file"},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         ": not a regular file"},
        {"five megabytes",
         [](const fs::path& file) {
             writeFile(file, "");
             fs::resize_file(file, 5u * 1024 * 1024);
         },
         ": file too large"},
    };
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path / "no-config").c_str());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    for (const Case& c : cases) {
        const fs::path file = dir.path / c.name / "gamecontrollerdb.txt";
        fs::create_directories(file.parent_path());
        c.make(file);
        testing::internal::CaptureStderr();
        addPadMappingFiles(file.string());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.said == nullptr ? std::string()
                                          : "rings: ignoring " + file.string() + c.said + "\n")
            << c.name;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Mappings for devices that are never plugged in: their GUIDs are made up.
constexpr const char* DataGuid = "03000000aaaa0000bbbb000000000000";
constexpr const char* ConfigGuid = "03000000cccc0000dddd000000000000";
constexpr const char* SharedGuid = "03000000eeee0000ffff000000000000";

std::string mappingName(const char* guid) {
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
    if (mapping == nullptr) {
        return "none";
    }
    const std::string text(mapping);
    SDL_free(mapping);
    const size_t start = text.find(',') + 1;
    return text.substr(start, text.find(',', start) - start);
}

std::string line(const char* guid, const char* name) {
    return std::string(guid) + "," + name + ",a:b0,b:b1,leftx:a0,lefty:a1,platform:Linux,\n";
}

TEST(PadMappingFileTest, FilesReachSdlAndTheEnvironmentStillWins) {
    WorkingDirectory dir("pad-mappings");
    // The game's file beside its pictures, not in the working directory.
    writeFile(dir.path / "share/gamecontrollerdb.txt",
              "# a comment\n" + line(DataGuid, "FromData") + "not a mapping at all\n" +
                  line(SharedGuid, "SharedFromData"));
    writeFile(dir.path / "config/rings/gamecontrollerdb.txt",
              line(ConfigGuid, "FromConfig") + line(SharedGuid, "SharedFromConfig"));
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path / "config").c_str());
    for (const bool fromEnvironment : {false, true}) {
        const std::string environment = std::string(SharedGuid) + ",SharedFromEnvironment,a:b3";
        ScopedEnv sdlConfig("SDL_GAMECONTROLLERCONFIG",
                            fromEnvironment ? environment.c_str() : nullptr);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        addPadMappingFiles((dir.path / "share/gamecontrollerdb.txt").string());
        EXPECT_EQ(mappingName(DataGuid), "FromData");
        EXPECT_EQ(mappingName(ConfigGuid), "FromConfig");
        // The player's own directory comes after the data; the environment comes before both.
        EXPECT_EQ(mappingName(SharedGuid),
                  fromEnvironment ? "SharedFromEnvironment" : "SharedFromConfig");
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

} // namespace
