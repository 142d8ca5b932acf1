/*
 * Loads a picture from disk in two steps: the whole file is read into memory, then decodeBmp works
 * on the bytes and their count. Either step can fail, and its message in error is what the caller
 * gets; a failed read skips the decoding.
 */
#include "platform/bitmap_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t MaxBitmapFileBytes = 64u << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

bool readWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes, std::string& error) {
    // Non-blocking, so a FIFO in a picture's place is refused below instead of hanging the game.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FileHandle file(fd < 0 ? nullptr : ::fdopen(fd, "rb"));
    if (file == nullptr) {
        // errno is turned into text before the close below, which could overwrite it. If fdopen
        // failed, no handle owns the descriptor, so it is closed by hand.
        error = errno == ENOENT ? "no such file" : std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > MaxBitmapFileBytes) {
        error = "file too large";
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short read keeps just the bytes that arrived, and decodeBmp checks its bounds against that
    // count.
    bytes.resize(got);
    return true;
}

} // namespace

bool readBitmapFile(const std::string& fileName, DecodedBitmap& out, std::string& error) {
    std::vector<uint8_t> bytes;
    return readWholeFile(fileName, bytes, error) &&
           decodeBmp(bytes.data(), bytes.size(), out, error);
}
