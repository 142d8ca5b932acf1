// One --snapshot: the frame to save and the file to save it to.
#pragma once

#include <cstdint>
#include <string>

struct SnapshotRequest {
    uint64_t frame;
    std::string file;
};
