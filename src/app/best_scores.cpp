#include "app/best_scores.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string bestScoreFile = "pref.dat";
bool (*prepareSave)() = nullptr;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t CarriageReturn = 0x0D;
// 80 logical bytes never take more than twice as many stored ones.
constexpr size_t MaxStoredBytes = 2 * BestScoreBytes;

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

// Temporary files are ".name." followed by mkstemp's six characters.
std::string temporaryPrefix(const std::string& name) {
    return "." + name + ".";
}

// A save killed half-way leaves its temporary file behind; the next save clears such leftovers
// so they do not pile up beside the table.
void removeLeftoverTemporaries(const SplitPath& target) {
    const std::string prefix = temporaryPrefix(target.name);
    DIR* directory = ::opendir(target.directory.empty() ? "." : target.directory.c_str());
    if (directory == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            ::unlink((target.directory + name).c_str());
        }
    }
    ::closedir(directory);
}

} // namespace

std::vector<uint8_t> encodeBestScores(const uint32_t (&scores)[BestScoreCount]) {
    std::vector<uint8_t> stored;
    stored.reserve(MaxStoredBytes);
    for (uint32_t score : scores) {
        for (int shift = 0; shift < 32; shift += 8) {
            const auto byte = static_cast<uint8_t>(score >> shift);
            if (byte == LineFeed) {
                stored.push_back(CarriageReturn);
            }
            stored.push_back(byte);
        }
    }
    return stored;
}

bool decodeBestScores(const uint8_t* data, size_t size, uint32_t (&scores)[BestScoreCount]) {
    uint8_t logical[BestScoreBytes];
    size_t count = 0;
    for (size_t i = 0; i < size && count < BestScoreBytes; ++i) {
        if (data[i] == CarriageReturn && i + 1 < size && data[i + 1] == LineFeed) {
            ++i; // the pair stands for the line feed alone
        }
        logical[count++] = data[i];
    }
    if (count < BestScoreBytes) {
        return false; // a short file changes nothing, not even the entries it holds
    }
    for (int s = 0; s < BestScoreCount; ++s) {
        const uint8_t* p = logical + 4 * s;
        scores[s] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    return true;
}

void setBestScoresPath(const std::string& path, bool (*prepare)()) {
    bestScoreFile = path;
    prepareSave = prepare;
}

const std::string& bestScoresPath() {
    return bestScoreFile;
}

void loadBestScores(uint32_t (&scores)[BestScoreCount]) {
    // Non-blocking, and only a regular file is read: a FIFO in its place must not hang the start.
    const int fd = ::open(bestScoreFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    std::FILE* file =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        ::close(fd);
        return;
    }
    uint8_t stored[MaxStoredBytes];
    const size_t size = std::fread(stored, 1, sizeof stored, file);
    std::fclose(file);
    decodeBestScores(stored, size, scores);
}

void saveBestScores(const uint32_t (&scores)[BestScoreCount]) {
    if (prepareSave != nullptr && !prepareSave()) {
        return;
    }
    if (!writeFileAtomically(bestScoreFile, encodeBestScores(scores))) {
        std::fprintf(stderr, "rings: cannot save the best scores to %s: %s\n",
                     bestScoreFile.c_str(), std::strerror(errno));
    }
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The old file stays whole until the new one is complete on disk.
    const SplitPath target = splitPath(path);
    removeLeftoverTemporaries(target);
    std::string temporary = target.directory + temporaryPrefix(target.name) + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) {
        const int dir = ::open(target.directory.empty() ? "." : target.directory.c_str(),
                               O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }
    const int failure = ok ? errno : savedErrno;
    ::unlink(temporary.c_str());
    errno = failure;
    return false;
}
