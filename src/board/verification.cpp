/*
 * Turns a recording into a verdict. verifyRun fills a fresh scratch directory with what the replay
 * program reads, runs the program there under the caller's limits, then parses its output and
 * compares the result with the claimed score. The directory lives exactly as long as that call. A
 * replay that ends badly still gives a Verdict with a reason, while a directory that cannot be
 * prepared throws and gives none. findVerifier supplies the paths and leaves the limits at their
 * defaults.
 */
#include "board/verification.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "app/data_paths.h"
#include "board/base64.h"
#include "board/verdict_line.h"

// Set by the build: where rings-verify is installed, seen from rings-board's directory.
#ifndef RINGS_BOARD_TO_VERIFIER
#define RINGS_BOARD_TO_VERIFIER "../libexec/rings"
#endif

namespace {

// O_EXCL refuses a path that already exists, so nothing is overwritten. A false result can leave a
// partly written file behind.
bool writeFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so each pass resumes at done. Empty input skips
        // the loop and leaves an empty file.
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    // Some write errors surface only at close, so its result counts too.
    return close(fd) == 0;
}

// nftw calls this for each entry and stops at the first nonzero return. remove handles files,
// links and empty directories alike.
int removeEntry(const char* path, const struct stat*, int, FTW*) {
    return remove(path);
}

// The run's own directory: bmp/ (a link to the game's pictures), the script and the table.
class RunDirectory {
  public:
    RunDirectory(const VerifierSetup& setup, const std::string& recording,
                 const std::string& table) {
        // mkdtemp replaces the six X's in place, so it needs a string it may modify.
        std::string pattern = setup.scratch + "/rings-verify-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a directory in " + setup.scratch);
        }
        path = pattern;
        const std::optional<std::string> bytes = decodeBase64(table);
        // The pictures are linked, not copied. An empty table means no pref.dat at all, while a
        // table that does not decode fails the preparation; bytes is tested before it is
        // dereferenced.
        if (symlink(setup.bitmaps.c_str(), (path + "/bmp").c_str()) != 0 ||
            !writeFile(path + "/script", recording) ||
            (!table.empty() && (!bytes || !writeFile(path + "/pref.dat", *bytes)))) {
            throw std::runtime_error("cannot prepare " + path);
        }
    }
    // A copy would remove the directory while the other object still uses it.
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;
    // FTW_DEPTH visits the contents before their directory, which must be empty to be removed.
    // FTW_PHYS does not follow bmp, so the link goes and the game's pictures stay.
    ~RunDirectory() { nftw(path.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS); }
    std::string path;
};

// outcome.code is a signal number or an exit code depending on kind. SIGXCPU is the signal for
// used-up processor time, so it is worded like a timeout, and SIGKILL is counted with it.
std::string signalReason(const ChildOutcome& outcome) {
    if (outcome.kind == ChildOutcome::TimedOut ||
        (outcome.kind == ChildOutcome::Signalled &&
         (outcome.code == SIGXCPU || outcome.code == SIGKILL))) {
        return "the replay took longer than its limit";
    }
    if (outcome.kind == ChildOutcome::Signalled) {
        return "the replay stopped on signal " + std::to_string(outcome.code);
    }
    if (outcome.kind == ChildOutcome::NotStarted) {
        return "the replay could not be started";
    }
    return "the replay ended with exit code " + std::to_string(outcome.code);
}

Verdict judge(const ReplayVerdict& replay, int stage, int64_t claimed) {
    Verdict verdict;
    verdict.frames = static_cast<int64_t>(replay.frames); // at most a few million
    switch (replay.kind) {
    case ReplayVerdict::BadScript:
        verdict.reason = replay.message;
        return verdict;
    case ReplayVerdict::TooLong:
        verdict.reason = "longer than " + std::to_string(MaxReplayFrames) + " frames";
        return verdict;
    case ReplayVerdict::Failed:
        verdict.reason = replay.message;
        return verdict;
    case ReplayVerdict::Replayed:
        break;
    }
    // The replay program starts best at -1, so 0 is a real score. Without this test a claim of -1
    // would match a replay that never reached the tally.
    if (replay.best < 0) {
        verdict.reason = "claimed " + std::to_string(claimed) +
                         " but the replay never reaches the tally of stage " +
                         std::to_string(stage);
        return verdict;
    }
    verdict.score = replay.best;
    // Only equality verifies. A claim of 900 against a best of 1000 is rejected, yet the verdict
    // still carries 1000 as its score.
    verdict.verified = replay.best == claimed;
    if (!verdict.verified) {
        verdict.reason = "claimed " + std::to_string(claimed) + " but the replay reaches " +
                         std::to_string(replay.best);
    }
    return verdict;
}

} // namespace

Verdict verifyRun(const VerifierSetup& setup, int stage, int64_t claimed,
                  const std::string& recording, const std::string& table) {
    // Must outlive the child, which works inside it.
    const RunDirectory directory(setup, recording, table);
    const ChildOutcome outcome =
        runSandboxed(setup.program, {std::to_string(stage)}, directory.path, setup.limits);
    ReplayVerdict replay;
    // Output is parsed only after exit code 0. The replay program also exits with 0 for a bad or
    // overlong script, so those reach judge with their own reason.
    if (outcome.kind != ChildOutcome::Exited || outcome.code != 0 ||
        !parseVerdict(outcome.output, replay)) {
        Verdict verdict;
        verdict.reason = signalReason(outcome);
        return verdict;
    }
    return judge(replay, stage, claimed);
}

VerifierSetup findVerifier() {
    const std::string self = currentEnvironment().executableDirectory;
    VerifierSetup setup;
    // Beside the server in the build; where it was installed for, seen from the server, else.
    setup.program = self + "/rings-verify";
    if (access(setup.program.c_str(), X_OK) != 0) {
        // The adjacent literals join, by default into /../libexec/rings/rings-verify. This path is
        // not tested here.
        setup.program = self + "/" RINGS_BOARD_TO_VERIFIER "/rings-verify";
    }
    // The first root with a bmp directory wins; if none has one, bitmaps stays empty.
    for (const std::string& root : installedRoots(self)) {
        if (isDirectory(root + "/bmp")) {
            setup.bitmaps = root + "/bmp";
            break;
        }
    }
    // Memory rather than disk when nothing else is asked for: each replay saves its table
    // with an fsync, which a disk makes wait.
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    setup.scratch = tmp != nullptr && *tmp != '\0'         ? tmp
                    : access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm"
                                                           : "/tmp";
    return setup;
}
