/*
 * Prepares one output file per request, fills those whose frame number matches as frames are
 * drawn, and finally combines the written flags with the files' own failures into one result. The
 * entries carry this state from prepare through frameDrawn to finish.
 */
#include "app/snapshot_files.h"

#include <cinttypes>
#include <cstdio>

#include "app/snapshot.h"
#include "platform/core/quoted.h"

bool SnapshotFiles::prepare(const std::vector<SnapshotRequest>& requests, std::string& error) {
    entries.clear();
    entries.reserve(requests.size());
    for (const SnapshotRequest& request : requests) {
        Entry& entry = entries.emplace_back();
        entry.request = request;
        if (!entry.file.prepare("--snapshot", request.file, error, OutputFile::Kind::Picture)) {
            entries.clear();
            return false;
        }
    }
    return true;
}

void SnapshotFiles::frameDrawn(uint64_t frame, const PixelView& view) {
    for (Entry& entry : entries) {
        if (entry.request.frame != frame) {
            // The loop goes on after a match too: several requests may name the same frame.
            continue;
        }
        const std::vector<uint8_t> bytes = encodeSnapshotBmp(view);
        entry.file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        entry.file.finish();
        // Set even when the write failed: it records that the frame came, and failed() covers the
        // rest.
        entry.written = true;
    }
}

bool SnapshotFiles::finish(uint64_t framesRun) {
    bool ok = true;
    for (const Entry& entry : entries) {
        if (!entry.written) {
            std::fprintf(stderr,
                         "rings: --snapshot: frame %" PRIu64 " for %s was never reached (the run "
                         "ended after %" PRIu64 " frames)\n",
                         entry.request.frame, quoted(entry.request.file).c_str(), framesRun);
        }
        ok = ok && entry.written && !entry.file.failed();
    }
    return ok;
}
