// A fresh directory made the working directory for as long as the object lives. Its destructor
// puts the previous one back and removes the directory, so a test that stops at a failed
// assertion cleans up as well as one that runs to its end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

class WorkingDirectory {
  public:
    // NAME tells the directories of one run apart, the process id those of runs side by side.
    explicit WorkingDirectory(const std::string& name)
        : previous(std::filesystem::current_path()),
          path(std::filesystem::temp_directory_path() /
               ("rings-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() {
        std::filesystem::current_path(previous);
        // A test may have taken its own permissions from the directory.
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    const std::filesystem::path previous;
    const std::filesystem::path path;
};

// The running test's name, for a directory of its own in a fixture.
inline std::string currentTestName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}
