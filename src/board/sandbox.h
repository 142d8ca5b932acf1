// Runs a program in a child process that can do little harm: limits on processor time, memory,
// open files and file size, a wall clock, its own working directory, and no network.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SandboxLimits {
    int cpuSeconds = 60;
    uint64_t addressSpaceBytes = uint64_t{1} << 30;
    int openFiles = 32;
    uint64_t fileBytes = uint64_t{1} << 20;
    int wallMilliseconds = 60000;
    size_t outputBytes = 4096; // standard output kept; the rest is read and dropped
};

struct ChildOutcome {
    enum Kind { Exited, Signalled, TimedOut, NotStarted } kind = NotStarted;
    int code = 0; // exit code or signal
    std::string output;
};

// Starts program with args in directory, with an empty environment but for the sanitizers'
// settings, and waits for it within the limits (killing it at the wall clock).
ChildOutcome runSandboxed(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const SandboxLimits& limits);

// Called first by the sandboxed program itself: a filter that refuses sockets and the start of
// other programs, for kernels where the child could not get a network namespace of its own.
bool refuseNetworkAndPrograms();
