/*
 * Makes the directories of a path from the outermost inwards, handing ever longer prefixes to
 * makeOne and stopping at the first failure.
 */
#include "platform/core/directory_chain.h"

#include <cerrno>

#include "platform/core/file_system.h"

bool makeDirectoryChain(const std::string& directory, size_t first, std::string_view separators,
                        bool (*makeOne)(const std::string& prefix)) {
    if (directory.empty()) {
        errno = ENOENT;
        return false;
    }
    // For "/a/b" with first = 2, makeOne gets "/a", then the whole path.
    for (size_t end = first;; end = directory.find_first_of(separators, end + 1)) {
        if (!makeOne(directory.substr(0, end))) {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    if (!isDirectory(directory)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}
