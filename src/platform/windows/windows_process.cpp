#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/process.h"
#include "platform/windows/windows_unicode.h"

namespace {

// The words of the command line, kept for the life of the process as argv is.
std::vector<std::string> words;
std::vector<char*> pointers;

} // namespace

CommandLine utf8CommandLine(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return CommandLine{argc, argv};
    }
    words.clear();
    for (int i = 0; i < count; ++i) {
        words.push_back(narrowed(wide[i]));
    }
    LocalFree(static_cast<HLOCAL>(wide));
    pointers.clear();
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return CommandLine{count, pointers.data()};
}

void prepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console shows the messages' UTF-8 as text.
    SetConsoleOutputCP(CP_UTF8);
}

void leaveConsoleIfOwn() {
    // Started from the desktop, the game is the only process of a console made for it; from a
    // terminal, or with its messages sent elsewhere, it keeps what it has.
    if (GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_CHAR) {
        return;
    }
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) {
        FreeConsole();
    }
}
