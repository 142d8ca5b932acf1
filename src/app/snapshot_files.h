// The --snapshot files of a run: each checked at start, written when its frame has been drawn,
// and each whose frame the run never reached said at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/output_file.h"
#include "app/snapshot_request.h"
#include "platform/core/display.h"

class SnapshotFiles {
  public:
    // False, with `error` one line, when one of the files could never be written.
    bool prepare(const std::vector<SnapshotRequest>& requests, std::string& error);
    // After frame `frame` has been drawn: saves `view` to the files asked for that frame.
    void frameDrawn(uint64_t frame, const PixelView& view);
    // At the end of a run of `framesRun` frames: false when a file could not be written or its
    // frame never came (one line each on stderr).
    bool finish(uint64_t framesRun);

  private:
    struct Entry {
        SnapshotRequest request;
        OutputFile file;
        bool written = false;
    };
    std::vector<Entry> entries;
};
