// The Windows side of app/stop_signals.h. Ctrl+C, Ctrl+Break, the console closing, a logoff and
// a shutdown all end the run through its normal exit, so the best scores are saved. Windows has
// no SIGPIPE: a write to a closed pipe already fails and is reported.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "app/stop_signals.h"

namespace {

// The longest a console event waits for the run to end; Windows ends the process after 5 s.
constexpr DWORD ExitWaitMillis = 4500;
constexpr DWORD PollMillis = 10;

void (*stopRun)(int) = nullptr;
std::atomic<bool> exiting{false};

void noteExit() {
    exiting = true;
}

// Without a handler of the run's own, SIGINT goes to SDL's, which turns it into a quit.
void raiseInterrupt(int) {
    std::raise(SIGINT);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    stopRun(SIGINT);
    // The process ends when this returns for these three: wait for the normal exit first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        for (DWORD waited = 0; !exiting && waited < ExitWaitMillis; waited += PollMillis) {
            Sleep(PollMillis);
        }
    }
    return TRUE;
}

} // namespace

void ignoreBrokenPipes() {}

void installStopSignals(void (*requestClose)(int)) {
    stopRun = requestClose != nullptr ? requestClose : raiseInterrupt;
    std::atexit(noteExit);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
