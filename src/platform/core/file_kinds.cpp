// What a path names, from the status each system gives (posix_ or windows_file_system.cpp).
#include <string>

#include "platform/core/file_system.h"

bool isDirectory(const std::string& path) {
    FileStatus status;
    return statusOfPath(path, status) && status.kind == FileStatus::Kind::Directory;
}

bool isRegularFile(const std::string& path) {
    FileStatus status;
    return statusOfPath(path, status) && status.kind == FileStatus::Kind::Regular;
}
