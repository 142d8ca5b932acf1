// The files and places of the system, as the game uses them everywhere alike: paths are UTF-8,
// files are binary, and opening never waits (a FIFO or a device in a file's place cannot hang
// the game). posix_file_system.cpp and windows_file_system.cpp are the two sides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A descriptor for reading an existing file, or -1 with errno set.
int openForReading(const std::string& path);

// A descriptor for writing, or -1 with errno set. Only the open does not wait: a FIFO that
// nobody reads is refused (ENXIO); later writes wait as usual.
enum class WriteMode {
    Keep,          // an existing file, its bytes kept until it is emptied
    CreateOrEmpty, // made, or emptied when it exists
};
int openForWriting(const std::string& path, WriteMode mode);
// Empties a file opened for writing; false with errno set.
bool emptyFile(int fd);

struct FileStatus {
    enum class Kind { Regular, Directory, Other };
    Kind kind = Kind::Other;
    uint64_t size = 0;
};
// Of the file a path names, links followed; false with errno set.
bool statusOfPath(const std::string& path, FileStatus& status);
bool statusOfDescriptor(int fd, FileStatus& status);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
// Whether this user may write the file, or make files in the directory; false with errno set.
bool mayWriteFile(const std::string& path);
bool mayCreateIn(const std::string& directory);

// What tells two paths apart once links and spelling are resolved: a file that exists is its
// volume and its number there; one yet to be made is its directory's and its name. A path
// whose directory is missing is only its spelling.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t number = 0;
    std::string name;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identifyFile(const std::string& path);

// Whether a path names its place from the root ("/x"; on Windows also "C:\\x").
bool isAbsolutePath(std::string_view path);

// Where a path's last directory ends: its last '/' (or '\\' on Windows), or npos.
size_t lastPathSeparator(const std::string& path);

// "dir/name" as "dir/" and "name", split at lastPathSeparator; a bare name has no directory.
struct SplitPath {
    std::string directory; // with its trailing separator, or empty
    std::string name;
};
inline SplitPath splitPath(const std::string& path) {
    const size_t separator = lastPathSeparator(path);
    if (separator == std::string::npos) {
        return SplitPath{std::string(), path};
    }
    return SplitPath{path.substr(0, separator + 1), path.substr(separator + 1)};
}

// The directory of the running program, absolute, or empty when the system does not say.
std::string executableDirectory();

// mkdir -p, each new directory the user's alone; false with errno set on failure.
bool makePrivateDirectories(const std::string& directory);

// Where the system keeps a user's roaming program data (%APPDATA% on Windows); empty where the
// system has no such place and the XDG rules apply.
std::string roamingDataDirectory();
// The lines of --help that say where the best scores are kept outside the classic layout.
const char* bestScoresHelp();
