// The Windows side of app/stop_signals.h. Ctrl+C, Ctrl+Break, the console closing, a logoff and
// a shutdown all end the run through its normal exit, so the best scores are saved. Windows has
// no SIGPIPE: a write to a closed pipe already fails and is reported.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "app/stop_signals.h"

namespace {

// The longest an event waits for the run to end; Windows ends the process after 5 s.
constexpr DWORD ExitWaitMillis = 4500;
constexpr DWORD PollMillis = 10;

void (*stopRun)(int) = nullptr;
std::atomic<bool> exiting{false};

void noteExit() {
    exiting = true;
}

void waitForExit() {
    for (DWORD waited = 0; !exiting && waited < ExitWaitMillis; waited += PollMillis) {
        Sleep(PollMillis);
    }
}

// Without a handler of the run's own, SIGINT goes to SDL's, which turns it into a quit.
void raiseInterrupt(int) {
    std::raise(SIGINT);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    stopRun(SIGINT);
    // The process ends when this returns for these three: wait for the normal exit first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        waitForExit();
    }
    return TRUE;
}

// The process ends soon after a session's end is answered: the run stops and is waited for.
LRESULT CALLBACK onSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam != FALSE) {
        stopRun(SIGINT);
        waitForExit();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A program that loads user32.dll (SDL2.dll does) gets no console event for a logoff or a
// shutdown: Windows asks its top-level windows instead, so a hidden one, on a thread of its own
// that takes its messages, answers for the run. Where no window can be made there is no session
// to end.
void watchSessionEnd() {
    std::thread([] {
        WNDCLASSW kind{};
        kind.lpfnWndProc = onSessionMessage;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"rings-session-end";
        if (RegisterClassW(&kind) == 0) {
            return;
        }
        const HWND window = CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr,
                                            nullptr, kind.hInstance, nullptr);
        if (window == nullptr) {
            return;
        }
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
    }).detach();
}

} // namespace

void ignoreBrokenPipes() {}

void installStopSignals(void (*requestClose)(int)) {
    stopRun = requestClose != nullptr ? requestClose : raiseInterrupt;
    std::atexit(noteExit);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    watchSessionEnd();
}
