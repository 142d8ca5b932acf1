// An output file of a run (--trace, --sound-log, --record) written through a buffer reserved at
// open: text gathers in it and reaches the file in large writes, and nothing is allocated per
// frame. The file is checked at open and emptied only by the first write or the close (see
// OutputFile), so a run that never closes it leaves it as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/output_file.h"

class BufferedOutput {
  public:
    // The buffer goes to the file once it holds writeAt bytes; room is the most one frame adds.
    BufferedOutput(size_t writeAt, size_t room) : writeAt(writeAt), reserve(writeAt + room) {}

    // On failure `error` is one line: "rings: OPTION: cannot write ...".
    bool open(std::string_view option, const std::string& path, std::string& error);
    bool isOpen() const { return active; }
    // Where a frame's text goes; then frameDone(), which writes the buffer once it is full.
    std::string& text() { return buffer; }
    void frameDone();
    // Writes what is gathered now.
    void flush();
    // Writes what is left and closes the file; false if any write failed (said on stderr),
    // also when asked again after that.
    bool close();

  private:
    size_t writeAt;
    size_t reserve;
    OutputFile file;
    bool active = false;
    std::string buffer;
};
