#include <windows.h>

#include "platform/core/monotonic_clock.h"
#include "platform/core/system_timer.h"

// Known to newer headers only; older systems refuse it and get the ordinary timer.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

constexpr int64_t NanosPerSecond = 1000000000;
constexpr int64_t NanosPerTick = 100; // the unit of a waitable timer's due time

int64_t counterFrequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// One timer for the thread that waits for frames, made at its first wait and kept.
HANDLE frameTimer() {
    static HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        return made != nullptr ? made
                               : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    return timer;
}

} // namespace

int64_t monotonicNanos() {
    static const int64_t frequency = counterFrequency();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    const int64_t seconds = now.QuadPart / frequency;
    const int64_t rest = now.QuadPart % frequency;
    return seconds * NanosPerSecond + rest * NanosPerSecond / frequency;
}

void sleepUntilNanos(int64_t wakeNanos) {
    const int64_t ahead = wakeNanos - monotonicNanos();
    if (ahead <= 0) {
        return;
    }
    HANDLE timer = frameTimer();
    LARGE_INTEGER due{};
    due.QuadPart = -(ahead / NanosPerTick); // negative: relative to now
    if (timer == nullptr || SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) == 0) {
        Sleep(static_cast<DWORD>(ahead / 1000000));
        return;
    }
    WaitForSingleObject(timer, INFINITE);
}

bool raiseThreadPriority() {
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST) != 0;
}

void lowerThreadPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}
