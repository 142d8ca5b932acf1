/*
 * Joins file names to one stored root directory; with an empty root a relative path comes back
 * unchanged, and a path starting with a slash ignores the root.
 */
#include "platform/data_root.h"

namespace {

std::string root;

} // namespace

void setDataRoot(const std::string& directory) {
    root = directory;
}

std::string dataPath(std::string_view relative) {
    return relative.starts_with('/') ? std::string(relative) : joinedPath(root, relative);
}

std::string joinedPath(const std::string& directory, std::string_view name) {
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
