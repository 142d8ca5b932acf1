#include "app/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "app/quoted.h"

namespace {

// Links are followed at most this deep, as the system itself does.
constexpr int MaxLinkDepth = 40;

// A file that exists is its device and inode; one yet to be made is its directory's device and
// inode and its name there. A path whose directory is missing is only its spelling: it cannot
// be written anyway.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    bool operator==(const FileIdentity&) const = default;
};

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
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) {
        return std::string();
    }
    target.resize(static_cast<size_t>(length));
    return target[0] == '/' ? target : directoryOf(path) + "/" + target;
}

FileIdentity identify(const std::string& path) {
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
    return FileIdentity{0, 0, resolved};
}

struct NamedFile {
    std::string label; // as the message names it
    FileIdentity identity;
};

} // namespace

bool checkOutputPaths(const Options& options, const std::string& bestScoresFile,
                      std::string& error) {
    std::vector<NamedFile> others; // what an output must not be: inputs, then earlier outputs
    if (!options.inputFile.empty()) {
        others.push_back({"--input", identify(options.inputFile)});
    }
    if (!bestScoresFile.empty()) {
        others.push_back(
            {"the best-score file " + quoted(bestScoresFile), identify(bestScoresFile)});
    }
    std::vector<NamedFile> outputs;
    if (!options.recordFile.empty()) {
        outputs.push_back({"--record", identify(options.recordFile)});
    }
    if (!options.traceFile.empty()) {
        outputs.push_back({"--trace", identify(options.traceFile)});
    }
    for (const SnapshotRequest& snapshot : options.snapshots) {
        outputs.push_back({"--snapshot", identify(snapshot.file)});
    }
    if (!options.soundLogFile.empty()) {
        outputs.push_back({"--sound-log", identify(options.soundLogFile)});
    }
    for (const NamedFile& output : outputs) {
        for (const NamedFile& other : others) {
            if (output.identity == other.identity) {
                const bool twice = other.label == output.label;
                error = "rings: " + output.label + ": same file as " +
                        (twice ? "another " + other.label : other.label);
                return false;
            }
        }
        others.push_back(output);
    }
    return true;
}
