// --trace: one compact JSON line per frame run, from the scenes' own fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/buffered_output.h"

class Scene;

// Appends the line for one frame, without the newline: the frame, the scene's name, the
// generator, then the scene's own keys. A scene with no name (or none) gives "scene":null.
void appendTraceLine(std::string& out, uint64_t frame, const Scene* scene);
// No line is longer: the room each line is built in.
size_t maxTraceLineLength();
// The same as a string of its own, for tests and tools.
std::string traceLine(uint64_t frame, const Scene* scene);

// Lines gather in a buffer reserved at open and reach the file in large writes; nothing is
// allocated per frame.
class TraceWriter {
  public:
    TraceWriter();
    // Checks the file (see OutputFile: it is emptied only by the first write); on failure
    // `error` is one line: "rings: --trace: ...".
    bool open(const std::string& path, std::string& error);
    void writeFrame(uint64_t frame, const Scene* scene);
    // Writes what is gathered and closes the file; false when a write failed (said on stderr).
    bool close();

  private:
    BufferedOutput output;
};
