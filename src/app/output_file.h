// One file a run writes (--trace, --record, a --snapshot).
//
// Checked at start without being touched: a regular file that exists is kept as it is, and one
// to be made must have a directory that takes it. It is emptied (or made) only at the first
// write, so a run that fails to start leaves it as it was. A FIFO or a device has nothing to
// lose and is opened at start, without waiting: a FIFO that nobody reads is refused rather than
// hanging the run. A write that fails is said once on stderr, one line naming the file and the
// reason; the file stays whole up to the failure and nothing more is written to it.
//
// A picture (--snapshot) must be a regular file: nothing else is opened, so that nothing can
// make it wait, and it is opened only when it is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/file_system.h"
#include "platform/core/unique_handles.h"

class OutputFile {
  public:
    // False, with `error` one line ("rings: OPTION: cannot write 'PATH': REASON"), when the
    // file could never be written.
    enum class Kind { Stream, Picture };
    bool prepare(std::string_view option, const std::string& path, std::string& error,
                 Kind kind = Kind::Stream);
    // Writes all of it; false once any write has failed.
    bool write(const char* data, size_t size);
    // Makes the file if nothing was written and closes it; false when any write failed.
    bool finish();
    bool failed() const { return writeFailed; }

  private:
    bool open();
    int check(const FileStatus& status);
    void fail(const char* reason);
    std::string option;
    std::string path;
    UniqueFd fd;
    Kind kind = Kind::Stream;
    bool emptied = false; // a regular file is emptied (or made) by the first write
    bool writeFailed = false;
};
