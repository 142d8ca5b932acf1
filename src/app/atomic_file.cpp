#include "app/atomic_file.h"

#include <fcntl.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, not <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "app/decimal.h"
#include "app/unique_handles.h"

namespace {

// "dir/name" as "dir/" and "name"; a bare name lives in ".".
struct SplitPath {
    std::string directory; // with its trailing slash, or empty
    std::string name;
};

SplitPath splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return SplitPath{std::string(), path};
    }
    return SplitPath{path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string directoryOf(const SplitPath& target) {
    return target.directory.empty() ? "." : target.directory;
}

// Temporary files are ".name.PID." followed by mkstemp's six characters.
std::string temporaryPrefix(const std::string& name) {
    return "." + name + ".";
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

// The rename itself reaches the disk only with its directory.
void syncDirectory(const SplitPath& target) {
    const UniqueFd directory(
        ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory) {
        ::fsync(directory.get());
    }
}

} // namespace

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const SplitPath target = splitPath(path);
    removeStaleTemporaries(target);
    std::string temporary = target.directory + temporaryPrefix(target.name) +
                            std::to_string(::getpid()) + "." + std::string(UniqueChars, 'X');
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) {
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd.get(), 0666 & ~mask) == 0 && writeAll(fd.get(), bytes) &&
              ::fsync(fd.get()) == 0;
    int failure = errno;
    if (!fd.close() && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) {
        syncDirectory(target);
        return true;
    }
    if (ok) {
        failure = errno;
    }
    ::unlink(temporary.c_str());
    errno = failure;
    return false;
}
