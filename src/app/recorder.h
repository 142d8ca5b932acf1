// --record: writes the seed and every frame's sampled buttons and Escape release as a script.
//
// Equal consecutive frames merge into one "BUTTONS xCOUNT" line. The file is written as it goes:
// whatever is pending reaches the disk at least every FlushFrames frames (under a second of
// play), at every Escape and at close, so a crash loses at most the last second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/buffered_output.h"
#include "app/input_log.h"
#include "app/record_line.h"
#include "platform/core/input.h"

class Recorder final : public InputLog {
  public:
    static constexpr uint32_t FlushFrames = 32;

    // Checks the file (see BufferedOutput: it is emptied only by the first write); on failure
    // `error` is one line: "rings: --record: ...".
    bool open(const std::string& path, std::string& error);
    void writeSeed(uint32_t seed);
    void recordFrame(const InputFrame& frame) override;
    void recordEscape() override;
    // Writes what is pending and closes the file; false when a write failed (said on stderr).
    bool close();

  private:
    static constexpr size_t MaxLineBytes = MaxRecordLineBytes;
    void writePending();
    void append(std::string_view line);
    void flush();
    // Lines wait here until the next flush, which comes before the reserved room runs out.
    BufferedOutput out{(FlushFrames + 2) * MaxLineBytes, MaxLineBytes};
    uint8_t pendingButtons = 0;
    uint32_t pendingCount = 0;
    uint32_t framesSinceFlush = 0;
};

// Samples through another source and tells a log what it gave.
class RecordingSource : public InputSource {
  public:
    RecordingSource(InputSource& inner, InputLog& log) : inner(inner), log(log) {}
    void sample(InputFrame& frame) override;

  private:
    InputSource& inner;
    InputLog& log;
};
