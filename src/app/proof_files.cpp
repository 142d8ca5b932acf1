#include "app/proof_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/atomic_file.h"
#include "app/best_scores.h"
#include "app/data_paths.h"
#include "platform/core/file_system.h"
#include "platform/core/quoted.h"
#include "platform/core/unique_handles.h"

namespace {

constexpr const char* ProofDirectoryName = "runs";
constexpr const char* ScriptExtension = ".txt";
constexpr const char* TableExtension = ".pref.dat";

// Reads a regular file of at most `limit` bytes without blocking; false with errno set, EFBIG
// when it is larger.
bool readRegularFile(const std::string& path, size_t limit, std::string& bytes) {
    const UniqueFd fd(openForReading(path));
    FileStatus status;
    if (!fd || !statusOfDescriptor(fd.get(), status)) {
        return false;
    }
    if (status.kind != FileStatus::Kind::Regular) {
        errno = EINVAL;
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (bytes.size() + static_cast<size_t>(n) > limit) {
            errno = EFBIG;
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

std::string proofsDirectory() {
    const std::string& scores = bestScoresPath();
    if (scores.empty()) {
        return std::string();
    }
    const size_t slash = lastPathSeparator(scores);
    return slash == std::string::npos ? std::string(ProofDirectoryName)
                                      : scores.substr(0, slash + 1) + ProofDirectoryName;
}

std::string proofFile(int stage, const std::string& extension) {
    return proofsDirectory() + "/" + proofName(stage) + extension;
}

bool ProofFiles::keep(const Proof& proof) {
    const std::string directory = proofsDirectory();
    if (directory.empty()) {
        return true; // nowhere to keep anything: the best-score save says so
    }
    const std::string script = proofFile(proof.stage, ScriptExtension);
    // The table first: a script is never beside a table it was not recorded from for longer
    // than the two renames take.
    std::string error;
    bool kept = makePrivateDirectories(directory);
    if (!kept) {
        error = std::strerror(errno);
    }
    kept =
        kept && writeFileAtomically(proofFile(proof.stage, TableExtension), proof.table, error) &&
        writeFileAtomically(script, std::vector<uint8_t>(proof.script.begin(), proof.script.end()),
                            error);
    if (!kept && !reported) {
        reported = true;
        std::fprintf(stderr, "rings: cannot keep the proof of stage %d in %s: %s\n", proof.stage,
                     quoted(script).c_str(), error.c_str());
    }
    return kept;
}

bool readKeptProof(int stage, KeptProof& proof, bool& missing, std::string& error) {
    missing = false;
    const std::string script = proofFile(stage, ScriptExtension);
    const std::string table = proofFile(stage, TableExtension);
    std::string tableBytes;
    if (!readRegularFile(script, MaxProofBytes, proof.script)) {
        missing = errno == ENOENT;
        error = "rings: " + escaped(script) + ": " + std::strerror(errno);
        return false;
    }
    // A stored table is at most twice its 80 bytes; a missing one means the run had none.
    if (!readRegularFile(table, 2 * BestScoreBytes, tableBytes) && errno != ENOENT) {
        error = "rings: " + escaped(table) + ": " + std::strerror(errno);
        return false;
    }
    proof.table.assign(tableBytes.begin(), tableBytes.end());
    return true;
}
