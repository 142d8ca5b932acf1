#include "app/atomic_file.h"

#include <fcntl.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, not <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "app/decimal.h"
#include "platform/core/file_system.h"
#include "platform/core/unique_handles.h"

namespace {

// A bare name lives in ".".
std::string directoryOf(const SplitPath& target) {
    return target.directory.empty() ? "." : target.directory;
}

// Temporary files are ".name.rings-tmp.PID." followed by mkstemp's six characters: the marker
// keeps the player's own ".name.*" files (".pref.dat.2024.backup") out of reach of the clearing.
std::string temporaryPrefix(const std::string& name) {
    return "." + name + ".rings-tmp.";
}
constexpr size_t UniqueChars = 6;

// The process that made a temporary file of ours, or 0 when the entry is not of that shape.
pid_t temporaryOwner(std::string_view entry, std::string_view prefix) {
    if (entry.size() <= prefix.size() + UniqueChars + 1 ||
        entry.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    const std::string_view rest = entry.substr(prefix.size());
    const size_t dot = rest.size() - UniqueChars - 1;
    uint64_t pid = 0;
    if (rest[dot] != '.' || !parseDecimal(rest.substr(0, dot), INT32_MAX, pid) || pid == 0) {
        return 0;
    }
    return static_cast<pid_t>(pid); // at most INT32_MAX, checked above
}

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A save killed half-way leaves its temporary file behind; such leftovers are cleared so they do
// not pile up, but only when nothing can still be writing them.
void removeStaleTemporaries(const SplitPath& target) {
    const std::string prefix = temporaryPrefix(target.name);
    const UniqueDir directory(::opendir(directoryOf(target).c_str()));
    if (!directory) {
        return;
    }
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(directory.get())) {
        const pid_t owner = temporaryOwner(entry->d_name, prefix);
        struct stat info {};
        const std::string path = target.directory + entry->d_name;
        if (owner == 0 || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (processGone(owner) || now - info.st_mtime > StaleTemporarySeconds) {
            ::unlink(path.c_str());
        }
    }
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads up to `capacity` bytes; false (errno set) on a read error.
bool readUpTo(int fd, std::vector<uint8_t>& bytes, size_t capacity) {
    bytes.resize(capacity);
    size_t size = 0;
    while (size < capacity) {
        const ssize_t n = ::read(fd, bytes.data() + size, capacity - size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        size += static_cast<size_t>(n);
    }
    bytes.resize(size);
    return true;
}

// The rename itself reaches the disk only with its directory.
void syncDirectory(const SplitPath& target) {
    const UniqueFd directory(
        ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory) {
        ::fsync(directory.get());
    }
}

// Saves of one directory take turns: read, decide, write and rename under one lock on the
// directory itself (no lock file). A lock that cannot be had within a second (a file system
// without locks, a stuck holder) is done without: the save still goes through, whole.
class DirectoryLock {
  public:
    explicit DirectoryLock(const SplitPath& target)
        : fd(::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        constexpr int Tries = 2000;
        constexpr useconds_t Pause = 500;
        for (int i = 0; fd && i < Tries; ++i) {
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
                return;
            }
            ::usleep(Pause);
        }
    }

    // Lets the lock go early: what remains of a save (the directory's sync) needs no turn.
    void release() { fd.reset(); }

  private:
    UniqueFd fd; // closing it lets the lock go
};

// Where a save really goes, links followed, and what it must keep of the file there.
struct SaveTarget {
    std::string path;
    bool exists = false;
    mode_t mode = 0;
};

bool othersMayReplace(const std::string& file) {
    struct stat info {};
    const std::string directory = directoryOf(splitPath(file));
    return ::stat(directory.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0 &&
           (info.st_mode & S_ISVTX) == 0;
}

// The link's text, read relative to the link's own directory.
bool followLink(std::string& path, std::string& error) {
    char text[4096];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text - 1);
    if (length <= 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::string next(text, static_cast<size_t>(length));
    path = next.front() == '/' ? next : splitPath(path).directory + next;
    return true;
}

bool findTarget(const std::string& path, SaveTarget& target, std::string& error) {
    constexpr int MaxLinks = 40; // as the system allows
    target.path = path;
    for (int links = 0;; ++links) {
        if (othersMayReplace(target.path)) {
            error = "its directory is writable by others and not sticky";
            return false;
        }
        struct stat info {};
        if (::lstat(target.path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return true; // made by the save
            }
            error = std::strerror(errno);
            return false;
        }
        if (info.st_uid != ::geteuid()) {
            error = "it belongs to another user";
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.exists = true;
            target.mode = info.st_mode & 0777;
            return true;
        }
        if (links == MaxLinks) {
            error = std::strerror(ELOOP);
            return false;
        }
        if (!followLink(target.path, error)) {
            return false;
        }
    }
}

bool replaceWith(const SaveTarget& target, const std::vector<uint8_t>& bytes, std::string& error) {
    const SplitPath place = splitPath(target.path);
    removeStaleTemporaries(place);
    std::string temporary = place.directory + temporaryPrefix(place.name) +
                            std::to_string(::getpid()) + "." + std::string(UniqueChars, 'X');
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) {
        error = std::strerror(errno);
        return false;
    }
    mode_t mode = target.mode;
    if (!target.exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    int failure = errno;
    if (!fd.close() && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.path.c_str()) == 0) {
        return true;
    }
    if (ok) {
        failure = errno;
    }
    ::unlink(temporary.c_str());
    error = std::strerror(failure);
    return false;
}

// The rename under the lock; the directory's sync, which makes it last, after it.
bool replaceAndSync(const SaveTarget& target, const std::vector<uint8_t>& bytes,
                    DirectoryLock& lock, std::string& error) {
    const bool replaced = replaceWith(target, bytes, error);
    lock.release();
    if (replaced) {
        syncDirectory(splitPath(target.path));
    }
    return replaced;
}

} // namespace

FileHead readFileHead(const std::string& path, size_t capacity, std::vector<uint8_t>& bytes,
                      std::string& error) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) {
            return FileHead::Missing;
        }
        error = std::strerror(errno);
        return FileHead::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = std::strerror(errno);
        return FileHead::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return FileHead::Unreadable;
    }
    if (!readUpTo(fd.get(), bytes, capacity)) {
        error = std::strerror(errno);
        return FileHead::Unreadable;
    }
    return FileHead::Read;
}

bool updateFileAtomically(const std::string& path, size_t capacity, const FileUpdate& update,
                          std::string& error) {
    SaveTarget target;
    if (!findTarget(path, target, error)) {
        return false;
    }
    DirectoryLock lock(splitPath(target.path));
    std::vector<uint8_t> current;
    std::string why;
    const FileHead head = readFileHead(target.path, capacity, current, why);
    if (head == FileHead::Unreadable) {
        error = "it could not be read (" + why + "), so it is left as it was";
        return false;
    }
    std::vector<uint8_t> next;
    if (!update(head == FileHead::Read ? &current : nullptr, next)) {
        return true;
    }
    return replaceAndSync(target, next, lock, error);
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
    SaveTarget target;
    if (!findTarget(path, target, error)) {
        return false;
    }
    DirectoryLock lock(splitPath(target.path));
    return replaceAndSync(target, bytes, lock, error);
}
