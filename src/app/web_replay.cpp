// The page's replay mode: the command line of a headless run, carried out over the page's
// in-memory files exactly as the native program does it.
#include <emscripten.h>
#include <sys/stat.h>

#include <memory>

#include "app/command_line.h"
#include "platform/core/headless_backend.h"

namespace {

std::unique_ptr<Backend> makeBackend(const Options&) {
    return std::make_unique<HeadlessBackend>();
}

} // namespace

// Returns the exit code the native program would; its messages go to standard error.
extern "C" EMSCRIPTEN_KEEPALIVE int ringsRunCommand(int argc, const char* const* argv) {
    // Emscripten starts with a mask of 0777, which would leave saved files unreadable.
    ::umask(022);
    // The page's file system makes every directory writable by all; a save refuses to write into
    // such a place, but this one has a single user.
    ::chmod(".", 0755);
    return runCommandLine(argc, argv, CommandHost{true, makeBackend, nullptr, nullptr});
}
