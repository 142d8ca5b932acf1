// The Windows side of app/atomic_file.h: the same temporary names, the same rules for clearing
// stale ones and for taking turns, the file written through to the disk and moved over the
// target in one step. Windows keeps no permission bits and its folders' access rules are their
// own, so there is nothing of those to keep or to refuse.
#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "app/atomic_file.h"
#include "app/decimal.h"
#include "platform/core/file_system.h"
#include "platform/windows/windows_unicode.h"

namespace {

constexpr size_t UniqueChars = 6;
constexpr int NameAttempts = 100;
constexpr uint64_t TicksPerSecond = 10000000; // FILETIME counts 100 ns

// The marker keeps the player's own ".NAME.*" files out of reach of the clearing.
std::string temporaryPrefix(const std::string& name) {
    return "." + name + ".rings-tmp.";
}

// The process that made a temporary file of ours, or 0 when the entry is not of that shape.
DWORD temporaryOwner(std::string_view entry, std::string_view prefix) {
    if (entry.size() <= prefix.size() + UniqueChars + 1 ||
        entry.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    const std::string_view rest = entry.substr(prefix.size());
    const size_t dot = rest.size() - UniqueChars - 1;
    uint64_t pid = 0;
    if (rest[dot] != '.' || !parseDecimal(rest.substr(0, dot), UINT32_MAX, pid)) {
        return 0;
    }
    return static_cast<DWORD>(pid); // at most UINT32_MAX, checked above
}

bool processGone(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    }
    const bool exited = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return exited;
}

uint64_t ticksOf(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void removeStaleTemporaries(const SplitPath& target) {
    const std::string prefix = temporaryPrefix(target.name);
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW(widened(target.directory + prefix + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    do {
        const std::string name = narrowed(entry.cFileName);
        const DWORD owner = temporaryOwner(name, prefix);
        const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if (owner == 0 || (entry.dwFileAttributes & notPlain) != 0) {
            continue;
        }
        const bool old =
            ticksOf(now) - ticksOf(entry.ftLastWriteTime) > StaleTemporarySeconds * TicksPerSecond;
        if (processGone(owner) || old) {
            DeleteFileW(widened(target.directory + name).c_str());
        }
    } while (FindNextFileW(search, &entry) != 0);
    FindClose(search);
}

// ".NAME.PID.XXXXXX", made new (never opened if it exists), written through to the disk.
HANDLE createTemporary(const SplitPath& target, std::string& temporary) {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t seed = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 20);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string unique;
        for (size_t i = 0; i < UniqueChars; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            unique.push_back(Letters[(seed >> 33) % (sizeof Letters - 1)]);
        }
        temporary = target.directory + temporaryPrefix(target.name) +
                    std::to_string(GetCurrentProcessId()) + "." + unique;
        HANDLE file = CreateFileW(widened(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(bytes.size() - done); // a few dozen bytes
        if (WriteFile(file, bytes.data() + done, piece, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        done += written;
    }
    return FlushFileBuffers(file) != 0;
}

// Over an existing file, ReplaceFileW keeps what Windows keeps of a file (its access rules);
// MoveFileExW makes a new one, or takes over when the replacement is refused.
bool moveOver(const std::string& temporary, const std::string& path) {
    const std::wstring from = widened(temporary);
    const std::wstring to = widened(path);
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr) != 0) {
        return true;
    }
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Saves of one directory take turns, as on Linux: a mutex named after the directory, spelled
// alike whatever its case, held while the file is read, decided on and replaced. One that cannot
// be had within a second is done without: the save still goes through, whole.
class DirectoryLock {
  public:
    explicit DirectoryLock(const SplitPath& target) {
        std::wstring name = L"Local\\rings-save-";
        for (wchar_t c : widened(target.directory.empty() ? "." : target.directory)) {
            name.push_back(c == L'\\' || c == L'/'
                               ? L'|'
                               : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
        }
        mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        constexpr DWORD WaitMillis = 1000;
        const DWORD waited =
            mutex != nullptr ? WaitForSingleObject(mutex, WaitMillis) : WAIT_FAILED;
        held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock() {
        if (held) {
            ReleaseMutex(mutex);
        }
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
    }

  private:
    HANDLE mutex = nullptr;
    bool held = false;
};

bool replaceWith(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // Windows refuses to move a file over a directory as access denied; Linux says what it is.
    if (isDirectory(path)) {
        error = std::strerror(EISDIR);
        return false;
    }
    const SplitPath target = splitPath(path);
    removeStaleTemporaries(target);
    std::string temporary;
    HANDLE file = createTemporary(target, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        error = std::strerror(errnoOf(GetLastError()));
        return false;
    }
    bool ok = writeAll(file, bytes);
    DWORD failure = ok ? ERROR_SUCCESS : GetLastError();
    if (CloseHandle(file) == 0 && ok) {
        ok = false;
        failure = GetLastError();
    }
    if (ok && moveOver(temporary, path)) {
        return true;
    }
    if (ok) {
        failure = GetLastError();
    }
    DeleteFileW(widened(temporary).c_str());
    error = std::strerror(errnoOf(failure));
    return false;
}

} // namespace

FileHead readFileHead(const std::string& path, size_t capacity, std::vector<uint8_t>& bytes,
                      std::string& error) {
    const int fd = openForReading(path);
    if (fd < 0) {
        if (errno == ENOENT) {
            return FileHead::Missing;
        }
        error = std::strerror(errno);
        return FileHead::Unreadable;
    }
    FileStatus status;
    FileHead head = FileHead::Read;
    if (!statusOfDescriptor(fd, status)) {
        error = std::strerror(errno);
        head = FileHead::Unreadable;
    } else if (status.kind != FileStatus::Kind::Regular) {
        error = "not a regular file";
        head = FileHead::Unreadable;
    } else {
        bytes.resize(capacity);
        size_t size = 0;
        while (size < capacity) {
            const int n = ::_read(fd, bytes.data() + size, static_cast<unsigned>(capacity - size));
            if (n <= 0) {
                if (n < 0) {
                    error = std::strerror(errno);
                    head = FileHead::Unreadable;
                }
                break;
            }
            size += static_cast<size_t>(n);
        }
        bytes.resize(size);
    }
    ::_close(fd);
    return head;
}

bool updateFileAtomically(const std::string& path, size_t capacity, const FileUpdate& update,
                          std::string& error) {
    const DirectoryLock lock(splitPath(path));
    std::vector<uint8_t> current;
    std::string why;
    const FileHead head = readFileHead(path, capacity, current, why);
    if (head == FileHead::Unreadable) {
        error = "it could not be read (" + why + "), so it is left as it was";
        return false;
    }
    std::vector<uint8_t> next;
    if (!update(head == FileHead::Read ? &current : nullptr, next)) {
        return true;
    }
    return replaceWith(path, next, error);
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
    const DirectoryLock lock(splitPath(path));
    return replaceWith(path, bytes, error);
}
