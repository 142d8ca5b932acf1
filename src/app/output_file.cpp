#include "app/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/quoted.h"

namespace {

// An errno of our own for "exists but is not a regular file", told apart in messages.
constexpr int NotRegular = -1;

const char* reasonFor(int failure) {
    if (failure == NotRegular) {
        return "not a regular file";
    }
    // A FIFO that nobody reads gives ENXIO, which says nothing to a player.
    return failure == ENXIO ? "no process is reading it" : std::strerror(failure);
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes after the open block as usual: only the open itself must not wait.
int openWithoutWaiting(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

} // namespace

// What is wrong with writing to the existing file, or 0.
int OutputFile::check(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    if (kind == Kind::Picture) {
        if (!S_ISREG(info.st_mode)) {
            return NotRegular;
        }
        return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
    }
    // Opened without emptying: a regular file keeps its bytes until the first write.
    fd.reset(openWithoutWaiting(path, 0));
    emptied = !S_ISREG(info.st_mode);
    return fd ? 0 : errno;
}

bool OutputFile::prepare(std::string_view optionName, const std::string& file, std::string& error,
                         Kind fileKind) {
    option = std::string(optionName);
    path = file;
    kind = fileKind;
    struct stat info {};
    int failure = 0;
    if (::stat(path.c_str(), &info) == 0) {
        failure = check(info);
    } else if (errno != ENOENT || ::access(directoryOf(path).c_str(), W_OK | X_OK) != 0) {
        failure = errno; // of stat, or of access when only the file is missing
    }
    if (failure == 0) {
        return true;
    }
    error = "rings: " + option + ": cannot write " + quoted(path) + ": " + reasonFor(failure);
    return false;
}

bool OutputFile::open() {
    if (fd && emptied) {
        return true;
    }
    if (fd) {
        if (::ftruncate(fd.get(), 0) != 0) {
            fail(reasonFor(errno));
            return false;
        }
    } else {
        fd.reset(openWithoutWaiting(path, O_CREAT | O_TRUNC));
        struct stat info {};
        if (!fd || ::fstat(fd.get(), &info) != 0) {
            fail(reasonFor(errno));
            return false;
        }
        if (kind == Kind::Picture && !S_ISREG(info.st_mode)) {
            fail(reasonFor(NotRegular)); // it changed since the start
            return false;
        }
    }
    emptied = true;
    return true;
}

bool OutputFile::write(const char* data, size_t size) {
    if (writeFailed || !open()) {
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd.get(), data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(n < 0 ? reasonFor(errno) : "nothing was written");
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::finish() {
    if (path.empty()) {
        return true;
    }
    if (!writeFailed && open() && !fd.close()) {
        fail(reasonFor(errno));
    }
    fd.reset();
    return !writeFailed;
}

void OutputFile::fail(const char* reason) {
    if (writeFailed) {
        return;
    }
    writeFailed = true;
    std::fprintf(stderr, "rings: %s: cannot write %s: %s\n", option.c_str(), quoted(path).c_str(),
                 reason);
}
