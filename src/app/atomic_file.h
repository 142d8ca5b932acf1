// Replacing a small file whole: the old file stays as it was until the new one is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A temporary file beside the target, named after it and this process (".NAME.PID.XXXXXX"),
// written, flushed to the disk, then renamed over the target. On failure the old file is left as
// it was, the temporary file is removed, and errno tells why. Before writing, temporary files of
// this shape that are provably stale are cleared: their process is gone, or they are older than
// StaleTemporarySeconds. A save still under way in another process keeps its file.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

constexpr int StaleTemporarySeconds = 60;
