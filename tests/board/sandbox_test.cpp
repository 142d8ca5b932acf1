// The replay's sandbox on real processes: what a child sees (its limits, directory, environment
// and descriptors, no network), what becomes of one that loops, crashes or floods its limits,
// and the reason a run gets for each. The shell stands in for a misbehaving replay.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>

#include "board/sandbox.h"
#include "board/verification.h"
#include "board_test_support.h"

namespace boardtest {
namespace {

SandboxLimits smallLimits() {
    SandboxLimits limits;
    limits.cpuSeconds = 1;
    limits.addressSpaceBytes = uint64_t{256} << 20;
    limits.openFiles = 32;
    limits.fileBytes = uint64_t{1} << 20;
    limits.wallMilliseconds = 20000;
    return limits;
}

ChildOutcome shell(const std::string& code, const std::string& directory,
                   const SandboxLimits& limits = smallLimits()) {
    return runSandboxed("/bin/sh", {"-c", code}, directory, limits);
}

size_t entriesIn(const std::string& directory) {
    size_t count = 0;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            count += name != "." && name != ".." ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

TEST(Sandbox, TheChildHasItsLimitsItsDirectoryAndNothingElse) {
    TempDir dir;
    const struct {
        const char* what;
        const char* code;
        std::string output;
    } rows[] = {
        // /proc/self/limits as the kernel words it; the address space is 256 MiB unless a
        // sanitizer build keeps none.
        {"processor time", "grep 'Max cpu time' /proc/self/limits | tr -s ' '",
         "Max cpu time 1 1 seconds \n"},
        {"open files", "grep 'Max open files' /proc/self/limits | tr -s ' '",
         "Max open files 32 32 files \n"},
        {"file size", "grep 'Max file size' /proc/self/limits | tr -s ' '",
         "Max file size 1048576 1048576 bytes \n"},
        {"no core", "grep 'Max core file size' /proc/self/limits | tr -s ' '",
         "Max core file size 0 0 bytes \n"},
        {"its directory", "pwd", dir.path() + "\n"},
        // The shell adds PWD itself.
        {"an empty environment but the sanitizers'",
         "/usr/bin/env | /bin/grep -v -e '^[A-Z]*SAN_OPTIONS=' -e '^PWD=' | /usr/bin/wc -l", "0\n"},
        // The shell's 0, 1 and 2, and the directory ls reads itself: nothing of the server's.
        {"no descriptor of the server's", "exec ls /proc/self/fd", "0\n1\n2\n3\n"},
        {"a standard input that is empty", "wc -c", "0\n"},
    };
    for (const auto& row : rows) {
        const ChildOutcome outcome = shell(row.code, dir.path());
        EXPECT_EQ(outcome.kind, ChildOutcome::Exited) << row.what;
        EXPECT_EQ(outcome.output, row.output) << row.what;
    }
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(shell("grep 'Max address space' /proc/self/limits | tr -s ' '", dir.path()).output,
              "Max address space 268435456 268435456 bytes \n");
#endif
}

// Whether this host lets a process have a network namespace of its own, as the sandbox asks.
bool ownNetworkAllowed() {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Sandbox, TheChildReachesNoServerOnLoopback) {
    TempDir dir;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int port = freePort();
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    const std::string connect =
        "exec /bin/bash -c 'exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + "' 2>/dev/null";
    EXPECT_EQ(runProgram({"/bin/sh", "-c", connect}), 0) << "outside the sandbox it connects";
    if (ownNetworkAllowed()) {
        const ChildOutcome outcome = shell(connect, dir.path());
        EXPECT_EQ(outcome.kind, ChildOutcome::Exited);
        EXPECT_NE(outcome.code, 0) << "inside, loopback is another one, and down";
    } else {
        std::printf("note: no network namespace here; rings-verify's filter alone keeps it off\n");
    }
    close(listener);
}

TEST(Sandbox, TheReplayProgramsFilterRefusesSocketsAndPrograms) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!refuseNetworkAndPrograms()) {
            _exit(10);
        }
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s >= 0 || errno != EPERM) {
            _exit(11);
        }
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        execv("/bin/true", argv);
        _exit(errno == EPERM ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // 10: no filter; 11: a socket was made; 12: a program could be started.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Sandbox, AChildThatMisbehavesIsStoppedAndHarmsNothing) {
    TempDir dir;
    SandboxLimits briefWall = smallLimits();
    briefWall.cpuSeconds = 30;
    briefWall.wallMilliseconds = 300;
    const struct {
        const char* what;
        const char* code;
        SandboxLimits limits;
        ChildOutcome::Kind kind;
        int code_;
    } rows[] = {
        {"sleeps past the wall clock", "sleep 30", briefWall, ChildOutcome::TimedOut, 0},
        // The soft limit is the hard one, so the kernel ends it with SIGKILL, not SIGXCPU.
        {"spins past its processor time", "while :; do :; done", smallLimits(),
         ChildOutcome::Signalled, SIGKILL},
        {"crashes", "kill -SEGV $$", smallLimits(), ChildOutcome::Signalled, SIGSEGV},
        {"writes a file past 1 MiB", "exec head -c 2000000 /dev/zero >big", smallLimits(),
         ChildOutcome::Signalled, SIGXFSZ},
        {"leaves a child behind that keeps the output open", "sleep 30 & exit 0", briefWall,
         ChildOutcome::TimedOut, 0},
    };
    for (const auto& row : rows) {
        const ChildOutcome outcome = shell(row.code, dir.path(), row.limits);
        EXPECT_EQ(outcome.kind, row.kind) << row.what;
        EXPECT_EQ(outcome.code, row.code_) << row.what;
    }
    struct stat big {};
    ASSERT_EQ(stat((dir / "big").c_str(), &big), 0);
    EXPECT_EQ(big.st_size, 1 << 20) << "the file stopped at its limit";

    // Output past what is kept is read and dropped: the child ends normally.
    const ChildOutcome flood = shell("exec head -c 10000000 /dev/zero", dir.path());
    EXPECT_EQ(flood.kind, ChildOutcome::Exited);
    EXPECT_EQ(flood.code, 0);
    EXPECT_EQ(flood.output.size(), smallLimits().outputBytes);
}

// A stand-in replay program that runs the recording as shell: each row's recording is the way
// the replay misbehaves, and the run gets the reason the server gives for it.
TEST(Sandbox, EachMisbehaviourIsTheRunsReason) {
    TempDir dir;
    const std::string program = dir / "replay.sh";
    writeFile(program, "#!/bin/sh\nexec /bin/sh ./script\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "bmp").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "scratch").c_str(), 0755), 0);
    VerifierSetup setup;
    setup.program = program;
    setup.bitmaps = dir / "bmp";
    setup.scratch = dir / "scratch";
    setup.limits = smallLimits();
    setup.limits.wallMilliseconds = 1000;
    const struct {
        const char* recording;
        const char* reason;
    } rows[] = {
        {"sleep 30\n", "the replay took longer than its limit"},
        {"while :; do :; done\n", "the replay took longer than its limit"},
        {"kill -SEGV $$\n", "the replay stopped on signal 11"},                       // SIGSEGV
        {"exec head -c 2000000 /dev/zero >big\n", "the replay stopped on signal 25"}, // SIGXFSZ
        {"exit 3\n", "the replay ended with exit code 3"},
    };
    for (const auto& row : rows) {
        const Verdict verdict = verifyRun(setup, 0, 100, row.recording, "");
        EXPECT_FALSE(verdict.verified) << row.recording;
        EXPECT_EQ(verdict.reason, row.reason) << row.recording;
    }
    EXPECT_EQ(entriesIn(setup.scratch), 0U) << "every run's private directory is removed";
}

} // namespace
} // namespace boardtest
