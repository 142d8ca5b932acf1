/*
 * Supplies the two ids through Win32: a cmd.exe run to its end, and the test process itself.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_processes.h"

std::string goneProcessId() {
    // An array and not a pointer to a literal, because CreateProcessW may write into its command
    // line.
    wchar_t command[] = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &child)) {
        ADD_FAILURE() << "cmd.exe could not be started for a process that ends";
        return "0";
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess); // the last handle: the process is gone
    return std::to_string(child.dwProcessId);
}

std::string livingProcessId() {
    return std::to_string(GetCurrentProcessId());
}
