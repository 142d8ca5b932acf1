#include "platform/core/whole_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/file_system.h"
#include "platform/core/unique_handles.h"

namespace {

std::string systemReason(int error) {
    return error == ENOENT ? "no such file" : std::strerror(error);
}

} // namespace

bool readWholeFile(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error) {
    bytes.clear();
    // Non-blocking, so a FIFO in the file's place is refused below instead of hanging the game.
    const UniqueFd fd(openForReading(fileName));
    if (fd.get() < 0) {
        error = systemReason(errno);
        return false;
    }
    FileStatus status;
    if (!statusOfDescriptor(fd.get(), status)) {
        error = systemReason(errno);
        return false;
    }
    if (status.kind != FileStatus::Kind::Regular) {
        error = "not a regular file";
        return false;
    }
    if (status.size > maxBytes) {
        error = "file too large";
        return false;
    }
    bytes.resize(static_cast<size_t>(status.size));
    size_t got = 0;
    // A file that shrinks while it is read gives what is there; one that grows, its first size.
    while (got < bytes.size()) {
        const auto n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = systemReason(errno);
            bytes.clear();
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return true;
}
