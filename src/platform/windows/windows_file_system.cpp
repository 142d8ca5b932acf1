/*
 * Opens, examines and identifies files on Windows from UTF-8 paths, and finds or makes the
 * directories the game uses. Work on a path goes through openPath, which sets errno on failure and
 * returns a Handle that closes itself unless a C descriptor takes it over. A file's identity comes
 * from its volume and index, with its directory standing in while the file does not exist.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cwctype>

#include "platform/core/directory_chain.h"
#include "platform/core/file_system.h"
#include "platform/windows/windows_unicode.h"

namespace {

// Others may still read, write, rename or delete a file while it is held open here, so a brief
// probe does not get in their way.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Paths of the long form are 32767 characters at most.
constexpr DWORD LongestPath = 32768;

// A handle of its own, closed when it goes.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) {
            CloseHandle(handle);
        }
    }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    // Hands the handle to a C descriptor, which closes it from then on; -1 with errno set.
    int toDescriptor(int flags) {
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
        // The descriptor now owns the handle, so the destructor must not close it a second time.
        // On failure it stays here and is closed as usual.
        if (fd >= 0) {
            handle = INVALID_HANDLE_VALUE;
        }
        return fd;
    }

  private:
    HANDLE handle;
};

// Opens what a path names, links followed; directories too (backup semantics), so that they
// can be told apart from files.
Handle openPath(const std::string& path, DWORD access, DWORD disposition) {
    HANDLE handle = CreateFileW(widened(path).c_str(), access, ShareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError();
    }
    // A failed open also returns a Handle, so callers test valid() and find errno already set.
    return Handle(handle);
}

bool statusOfHandle(HANDLE handle, FileStatus& status) {
    status = FileStatus();
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return true; // a console, a pipe or a device
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return failWithLastError();
    }
    status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? FileStatus::Kind::Directory
                      : FileStatus::Kind::Regular;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    status.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

std::string directoryOf(const std::string& path) {
    const size_t separator = lastSeparator(path);
    if (separator == std::string::npos) {
        // "C:pref.dat" is relative to the current directory of drive C, so it gives "C:." and not
        // ".".
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "." : ".";
    }
    // A root keeps its separator: "C:\a" gives "C:\", as a bare "C:" would mean the drive's
    // current directory. "a\b" gives "a".
    return separator == 0 || (separator == 2 && path[1] == ':') ? path.substr(0, separator + 1)
                                                                : path.substr(0, separator);
}

// Windows names are the same file in any case.
std::string foldedName(const std::string& path) {
    const size_t separator = lastSeparator(path);
    const std::wstring name =
        widened(separator == std::string::npos ? path : path.substr(separator + 1));
    std::wstring folded;
    for (wchar_t c : name) {
        folded.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
    }
    return narrowed(folded.c_str(), static_cast<int>(folded.size()));
}

bool identityOf(const std::string& path, FileIdentity& identity) {
    // Access 0 is enough to read attributes, so the file's data need not be readable.
    const Handle file = openPath(path, 0, OPEN_EXISTING);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || GetFileInformationByHandle(file.get(), &info) == 0) {
        return false;
    }
    identity.volume = info.dwVolumeSerialNumber;
    identity.number = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// Where the directories of a path start to be made: after "C:\" or "\\server\share\".
size_t firstMadeSeparator(const std::string& path) {
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        const size_t server = path.find_first_of("/\\", 2);
        // A missing server separator is passed on as npos; adding 1 to it would wrap to 0 and find
        // the leading separator. "\\server\share\a" gives 14, the separator after the share.
        const size_t share =
            server == std::string::npos ? server : path.find_first_of("/\\", server + 1);
        return share;
    }
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2])) {
        return path.find_first_of("/\\", 3);
    }
    // Starting at 1 skips a leading separator: "\a\b" gives 2, "a\b" gives 1.
    return path.find_first_of("/\\", 1);
}

} // namespace

int openForReading(const std::string& path) {
    Handle file = openPath(path, GENERIC_READ, OPEN_EXISTING);
    return file.valid() ? file.toDescriptor(_O_RDONLY) : -1;
}

int openForWriting(const std::string& path, WriteMode mode) {
    // CREATE_ALWAYS empties a file that exists; OPEN_EXISTING keeps its contents and fails if
    // there is none.
    Handle file = openPath(path, GENERIC_WRITE,
                           mode == WriteMode::CreateOrEmpty ? CREATE_ALWAYS : OPEN_EXISTING);
    return file.valid() ? file.toDescriptor(_O_WRONLY) : -1;
}

bool emptyFile(int fd) {
    const errno_t failure = _chsize_s(fd, 0);
    if (failure != 0) {
        errno = failure;
        return false;
    }
    return true;
}

bool statusOfPath(const std::string& path, FileStatus& status) {
    const Handle file = openPath(path, 0, OPEN_EXISTING);
    return file.valid() && statusOfHandle(file.get(), status);
}

bool statusOfDescriptor(int fd, FileStatus& status) {
    // The descriptor still owns this handle, so it is not wrapped in a Handle, which would close
    // it.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    return statusOfHandle(handle, status);
}

bool mayWriteFile(const std::string& path) {
    // The open itself is the test. It neither creates nor empties the file, and the temporary
    // Handle closes at once.
    return openPath(path, GENERIC_WRITE, OPEN_EXISTING).valid();
}

bool mayCreateIn(const std::string& directory) {
    if (isDirectory(directory)) {
        return true;
    }
    // A telling errno such as ENOENT is kept; only 0 and the catch-all EIO are replaced.
    if (errno == 0 || errno == EIO) {
        errno = ENOTDIR;
    }
    return false;
}

FileIdentity identifyFile(const std::string& path) {
    FileIdentity identity;
    if (identityOf(path, identity)) {
        return identity;
    }
    // For a file not made yet, the directory's identity and the folded name together make
    // "Saves\A.dat" and "saves\a.DAT" equal. The failed first try left identity untouched.
    if (identityOf(directoryOf(path), identity)) {
        identity.name = foldedName(path);
        return identity;
    }
    return FileIdentity{0, 0, path};
}

bool isAbsolutePath(std::string_view path) {
    // "\a" counts as absolute here, though it names no drive; "C:a" does not.
    return (!path.empty() && isSeparator(path[0])) ||
           (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]));
}

size_t lastPathSeparator(const std::string& path) {
    return lastSeparator(path);
}

std::string executableDirectory() {
    std::wstring buffer(LongestPath, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), LongestPath);
    // A path that does not fit is cut and reported with the full buffer length, so that length
    // counts as failure too.
    if (length == 0 || length >= LongestPath) {
        return std::string();
    }
    const std::string path = narrowed(buffer.c_str(), static_cast<int>(length));
    const size_t separator = lastSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

bool makePrivateDirectories(const std::string& directory) {
    return makeDirectoryChain(
        directory, firstMadeSeparator(directory), "/\\", [](const std::string& prefix) {
            // An empty prefix or an existing directory counts as made, so the chain can run again
            // over directories already there.
            if (prefix.empty() || CreateDirectoryW(widened(prefix).c_str(), nullptr) != 0 ||
                GetLastError() == ERROR_ALREADY_EXISTS) {
                return true;
            }
            return failWithLastError();
        });
}

std::string roamingDataDirectory() {
    const wchar_t* value = _wgetenv(L"APPDATA");
    if (value == nullptr) {
        return std::string();
    }
    const std::string path = narrowed(value);
    // Only an absolute place: a drive's root or a share.
    const bool absolute = (path.size() >= 3 && path[1] == ':' && isSeparator(path[2])) ||
                          (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]));
    // Stricter than isAbsolutePath: "\a" depends on the current drive and gives an empty string,
    // as an unset variable does.
    return absolute ? path : std::string();
}

const char* bestScoresHelp() {
    return "Best scores: %APPDATA%\\Rings\\pref.dat, unless kept in the working directory.\n";
}
