/*
 * Answers questions about files with direct POSIX calls. Failures come back as a negative
 * descriptor, false or an empty string, never as a message. Status by path and by descriptor goes
 * through one conversion, so both report kind and size alike. File identity rests on device and
 * inode, falling back to the parent directory's plus a name while the file does not exist.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/directory_chain.h"
#include "platform/core/file_system.h"

namespace {

// Links are followed at most this deep, as the system itself does.
constexpr int MaxLinkDepth = 40;

// A bare name lies in the working directory, hence "."; "/a" yields "/", since cutting at the
// slash would leave nothing.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a dangling link points, relative to the link's own directory; empty if not a link.
std::string linkTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return std::string();
    }
    // One byte more than lstat reported: a link that grew in between fills the buffer, and its
    // possibly truncated target is refused below.
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
        return std::string();
    }
    target.resize(static_cast<size_t>(length));
    return target[0] == '/' ? target : directoryOf(path) + "/" + target;
}

void describe(const struct stat& info, FileStatus& status) {
    status.kind = S_ISREG(info.st_mode)   ? FileStatus::Kind::Regular
                  : S_ISDIR(info.st_mode) ? FileStatus::Kind::Directory
                                          : FileStatus::Kind::Other;
    status.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

} // namespace

int openForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int openForWriting(const std::string& path, WriteMode mode) {
    const int flags = mode == WriteMode::CreateOrEmpty ? O_CREAT | O_TRUNC : 0;
    // Without O_NONBLOCK, opening a FIFO that nobody reads would hang; with it the open fails at
    // once. The flag is cleared afterwards so that later writes block as usual.
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

// The descriptor's offset does not move with the truncation.
bool emptyFile(int fd) {
    return ::ftruncate(fd, 0) == 0;
}

bool statusOfPath(const std::string& path, FileStatus& status) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    describe(info, status);
    return true;
}

bool statusOfDescriptor(int fd, FileStatus& status) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    describe(info, status);
    return true;
}

bool mayWriteFile(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

bool mayCreateIn(const std::string& directory) {
    return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// With a/link pointing to a missing new.dat, the first pass turns the path into a/new.dat, the
// second finds no link there, and the result is a's device and inode with the name new.dat. Asking
// about a/new.dat directly gives the same identity.
FileIdentity identifyFile(const std::string& path) {
    std::string resolved = path;
    for (int depth = 0; depth < MaxLinkDepth; ++depth) {
        struct stat info {};
        if (::stat(resolved.c_str(), &info) == 0) {
            return FileIdentity{info.st_dev, info.st_ino, std::string()};
        }
        // A link to a file yet to be made makes that file when it is opened.
        const std::string target = linkTarget(resolved);
        if (target.empty()) {
            break;
        }
        resolved = target;
    }
    struct stat directory {};
    if (::stat(directoryOf(resolved).c_str(), &directory) == 0) {
        return FileIdentity{directory.st_dev, directory.st_ino, nameOf(resolved)};
    }
    // The directory cannot be examined either, so only the path's text is left to compare.
    return FileIdentity{0, 0, resolved};
}

bool isAbsolutePath(std::string_view path) {
    return path.starts_with('/');
}

size_t lastPathSeparator(const std::string& path) {
    return path.rfind('/');
}

std::string executableDirectory() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0 || buffer[0] != '/') {
        return std::string();
    }
    const std::string path(buffer, static_cast<size_t>(length));
    // /opt/rings gives /opt; at least one character is kept, so /rings gives / and not an empty
    // string.
    return path.substr(0, std::max<size_t>(path.rfind('/'), 1));
}

bool makePrivateDirectories(const std::string& directory) {
    return makeDirectoryChain(directory, directory.find('/', 1), "/",
                              [](const std::string& prefix) {
                                  // A name already there counts as success and keeps its mode; new
                                  // directories are open to their owner alone.
                                  return ::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST;
                              });
}

std::string roamingDataDirectory() {
    return std::string();
}

const char* bestScoresHelp() {
    return "Best scores: $XDG_DATA_HOME/rings/pref.dat (by default\n"
           "~/.local/share/rings/pref.dat), unless kept in the working directory.\n";
}
