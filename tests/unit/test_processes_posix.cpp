/*
 * Supplies both ids through fork and getppid; the waitpid matters, as an unreaped child keeps its
 * id.
 */
#include "test_processes.h"

#include <sys/wait.h>
#include <unistd.h>

std::string goneProcessId() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
}

std::string livingProcessId() {
    return std::to_string(::getppid());
}
