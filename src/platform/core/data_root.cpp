/*
 * Keeps one root directory for the process and places relative names under it, so setDataRoot must
 * come before the dataPath calls meant to use it.
 */
#include "platform/core/data_root.h"

#include "platform/core/file_system.h"

namespace {

std::string root;

} // namespace

void setDataRoot(const std::string& directory) {
    root = directory;
}

std::string dataPath(std::string_view relative) {
    return isAbsolutePath(relative) ? std::string(relative) : joinedPath(root, relative);
}

std::string joinedPath(const std::string& directory, std::string_view name) {
    // The back() below needs a non-empty string.
    if (directory.empty()) {
        return std::string(name);
    }
    std::string path = directory;
    if (path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}
