// mkdir -p as both systems do it: every directory on the way is made in turn, one that is there
// already is no fault, and the path must end as a directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `first` is where the first directory to make ends (npos: the whole path), any of `separators`
// ends each one after it; `makeOne` makes one directory and answers false, errno set, on any
// failure but its being there already. False with errno set (ENOENT for an empty path, ENOTDIR
// when the path ends at something else than a directory).
bool makeDirectoryChain(const std::string& directory, size_t first, std::string_view separators,
                        bool (*makeOne)(const std::string& prefix));
