#include "app/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/quoted.h"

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
    const size_t slash = lastPathSeparator(path);
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// What is wrong with writing to the existing file, or 0.
int OutputFile::check(const FileStatus& status) {
    if (status.kind == FileStatus::Kind::Directory) {
        return EISDIR;
    }
    const bool regular = status.kind == FileStatus::Kind::Regular;
    if (kind == Kind::Picture) {
        if (!regular) {
            return NotRegular;
        }
        return mayWriteFile(path) ? 0 : errno;
    }
    // Opened without emptying: a regular file keeps its bytes until the first write.
    fd.reset(openForWriting(path, WriteMode::Keep));
    emptied = !regular;
    return fd ? 0 : errno;
}

bool OutputFile::prepare(std::string_view optionName, const std::string& file, std::string& error,
                         Kind fileKind) {
    option = std::string(optionName);
    path = file;
    kind = fileKind;
    FileStatus status;
    int failure = 0;
    if (statusOfPath(path, status)) {
        failure = check(status);
    } else if (errno != ENOENT || !mayCreateIn(directoryOf(path))) {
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
        if (!emptyFile(fd.get())) {
            fail(reasonFor(errno));
            return false;
        }
    } else {
        fd.reset(openForWriting(path, WriteMode::CreateOrEmpty));
        FileStatus status;
        if (!fd || !statusOfDescriptor(fd.get(), status)) {
            fail(reasonFor(errno));
            return false;
        }
        if (kind == Kind::Picture && status.kind != FileStatus::Kind::Regular) {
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
