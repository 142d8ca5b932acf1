// The wide (UTF-16) API at the edge of the game's UTF-8 strings, and the system's error codes
// told as errno values, so that messages read as they do elsewhere.
#pragma once

#include <windows.h>

#include <string>

std::wstring widened(const std::string& utf8);
std::string narrowed(const wchar_t* wide, int length = -1);

// The errno value closest to a Windows error code (EACCES, ENOENT, ENOSPC, ...).
int errnoOf(DWORD error);
// Sets errno from GetLastError() and returns false, for the failing branch of a call.
bool failWithLastError();
