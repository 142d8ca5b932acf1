// What POSIX alone can put where an input script should be, and names only it allows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/script.h"

// Only a regular file is an input script: a FIFO with no writer is refused at once instead of
// waiting, and a name is escaped so that the message stays one line.
TEST(ScriptFile, RefusesWhatIsNotARegularFileAndEscapesNames) {
    const std::string directory = ::testing::TempDir() + "script_test_odd";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::string fifo = directory + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string oddName = directory + "/bad\nname.txt";
    std::ofstream(oddName, std::ios::binary) << "Q\n";
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {fifo, "rings: " + fifo + ": not a regular file"},
        {"/dev/null", "rings: /dev/null: not a regular file"},
        {directory, "rings: " + directory + ": Is a directory"},
        {directory + "/no\tsuch",
         "rings: " + directory + "/no\\x09such: No such file or directory"},
        {oddName, directory + "/bad\\x0Aname.txt:1: expected a frame record ('-' or letters of L "
                              "R U D F), 'esc', 'close' or 'seed', got 'Q'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        InputScript script;
        std::string error;
        EXPECT_FALSE(loadScript(c.path, script, error));
        EXPECT_EQ(error, c.error);
    }
    std::filesystem::remove_all(directory);
}
