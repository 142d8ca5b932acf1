#include "app/stop_signals.h"

#include <csignal>

namespace {

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Whoever handles SIGTERM (SDL's quit, or the headless close) handles a hang-up too.
void hangUpAsTerminate(int) {
    std::raise(SIGTERM);
}

} // namespace

void ignoreBrokenPipes() {
    setHandler(SIGPIPE, SIG_IGN);
}

void installStopSignals(void (*requestClose)(int)) {
    ignoreBrokenPipes();
    setHandler(SIGHUP, hangUpAsTerminate);
    if (requestClose != nullptr) {
        setHandler(SIGINT, requestClose);
        setHandler(SIGTERM, requestClose);
    }
}
