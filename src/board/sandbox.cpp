#include "board/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

int64_t nowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void limit(int resource, uint64_t value) {
    const rlimit bound{value, value};
    setrlimit(resource, &bound);
}

// ASan's shadow memory reserves terabytes of address space, and its leak check stops the
// threads with ptrace, so a checked build runs without the address-space limit and may trace;
// every other limit still holds.
constexpr bool Sanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// In the child between fork and exec: system calls only, nothing that allocates.
[[noreturn]] void becomeChild(int outputFd, const char* directory, const char* program,
                              char* const* argv, char* const* envp, const SandboxLimits& limits) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, 0);
    dup2(outputFd, STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO); // the game's own complaints are not the server's log
    // Close everything else the server holds: sockets, the database, other children's pipes.
    if (close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd < 4096; ++fd) {
            close(fd);
        }
    }
    // A network namespace of its own has nothing but a loopback that is down; where the kernel
    // allows it to an unprivileged user only inside a user namespace, that is tried next.
    if (unshare(CLONE_NEWNET) != 0) {
        unshare(CLONE_NEWUSER | CLONE_NEWNET);
    }
    limit(RLIMIT_CPU, static_cast<uint64_t>(limits.cpuSeconds));
    if (!Sanitized) {
        limit(RLIMIT_AS, limits.addressSpaceBytes);
    }
    limit(RLIMIT_NOFILE, static_cast<uint64_t>(limits.openFiles));
    limit(RLIMIT_FSIZE, limits.fileBytes);
    limit(RLIMIT_CORE, 0);
    if (chdir(directory) != 0) {
        _exit(126);
    }
    execve(program, argv, envp);
    _exit(127);
}

std::vector<std::string> childEnvironment() {
    std::vector<std::string> environment;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads the child's output until it closes it or the deadline passes; true if it closed.
bool readUntil(int fd, int64_t deadline, std::string& output, size_t keep) {
    char buffer[4096];
    for (;;) {
        const int64_t left = deadline - nowMilliseconds();
        if (left <= 0) {
            return false;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return ready == 0 ? false : true;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return true;
        }
        const size_t room = keep > output.size() ? keep - output.size() : 0;
        output.append(buffer, std::min(room, static_cast<size_t>(got)));
    }
}

} // namespace

ChildOutcome runSandboxed(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const SandboxLimits& limits) {
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = childEnvironment();
    const std::vector<char*> argv = pointersTo(argStrings);
    const std::vector<char*> envp = pointersTo(envStrings);
    ChildOutcome outcome;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return outcome;
    }
    const int64_t deadline = nowMilliseconds() + limits.wallMilliseconds;
    const pid_t pid = fork();
    if (pid == 0) {
        becomeChild(fds[1], directory.c_str(), program.c_str(), argv.data(), envp.data(), limits);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return outcome;
    }
    const bool closed = readUntil(fds[0], deadline, outcome.output, limits.outputBytes);
    close(fds[0]);
    int status = 0;
    bool ended = false;
    // Its output closed; it has the rest of the wall clock to end.
    while (closed && !ended && nowMilliseconds() < deadline) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        ended = done == pid || (done < 0 && errno != EINTR);
        if (!ended) {
            usleep(500);
        }
    }
    if (!ended) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!ended) {
        outcome.kind = ChildOutcome::TimedOut;
    } else if (WIFEXITED(status)) {
        outcome.kind = ChildOutcome::Exited;
        outcome.code = WEXITSTATUS(status);
    } else {
        outcome.kind = ChildOutcome::Signalled;
        outcome.code = WTERMSIG(status);
    }
    return outcome;
}

bool refuseNetworkAndPrograms() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return false;
    }
    bool ok = true;
    for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect),
                           SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4),
                           SCMP_SYS(sendto), SCMP_SYS(sendmsg), SCMP_SYS(sendmmsg),
                           SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(process_vm_writev)}) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
    }
    if (!Sanitized) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ptrace), 0) == 0;
    }
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}
