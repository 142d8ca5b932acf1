/*
 * Converts between UTF-8 and UTF-16 and maps Windows error codes to errno values. Both conversions
 * call the system twice, first to measure and then to fill a string of that size.
 * failWithLastError must run right after the failing call, before another call replaces the last
 * error.
 */
#include "platform/windows/windows_unicode.h"

#include <cerrno>

namespace {

struct ErrorRow {
    DWORD windows;
    int posix;
};

constexpr ErrorRow errorRows[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},      {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},     {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},      {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILE_EXISTS, EEXIST},       {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},  {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM}, {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_BROKEN_PIPE, EPIPE},        {ERROR_NO_DATA, EPIPE},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE}, {ERROR_PIPE_BUSY, EBUSY},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},  {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_NOT_SAME_DEVICE, EXDEV},    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_INVALID_HANDLE, EBADF},
};

} // namespace

std::wstring widened(const std::string& utf8) {
    // The system call treats a length of 0 as an error, so an empty string is answered first.
    if (utf8.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(utf8.size()); // paths and words are far below 2 GB
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrowed(const wchar_t* wide, int length) {
    // A length of -1 means the text ends at its terminator, which is then counted: L"ab" measures
    // 3 bytes and is cut back to 2 below. With an explicit length, a final zero is content and
    // stays.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::string();
    }
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), bytes, nullptr, nullptr);
    if (length < 0 && !utf8.empty() && utf8.back() == '\0') {
        utf8.pop_back(); // the terminator counted in a length of -1
    }
    return utf8;
}

int errnoOf(DWORD error) {
    for (const ErrorRow& row : errorRows) {
        if (row.windows == error) {
            return row.posix;
        }
    }
    // Codes without a row become EIO, which mayCreateIn treats as naming no cause.
    return EIO;
}

bool failWithLastError() {
    errno = errnoOf(GetLastError());
    return false;
}
