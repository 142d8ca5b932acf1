// --record: writes the seed and every frame's sampled buttons and Escape release as a script.
//
// Equal consecutive frames merge into one "BUTTONS xCOUNT" line. The file is written as it goes:
// whatever is pending reaches the disk at least every FlushFrames frames (under a second of
// play), at every Escape and at close, so a crash loses at most the last second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/input.h"

class Recorder {
  public:
    static constexpr uint32_t FlushFrames = 32;

    ~Recorder();
    // Creates or truncates the file; on failure `error` is one line: "rings: --record: ...".
    bool open(const std::string& path, std::string& error);
    void writeSeed(uint32_t seed);
    void recordFrame(const InputFrame& frame);
    void recordEscape();
    void close(); // writes what is pending and closes the file

  private:
    void writePending();
    void flush();
    std::FILE* file = nullptr;
    uint8_t pendingButtons = 0;
    uint32_t pendingCount = 0;
    uint32_t framesSinceFlush = 0;
};

// Samples through another source and records what it gave.
class RecordingSource : public InputSource {
  public:
    RecordingSource(InputSource& inner, Recorder& recorder) : inner(inner), recorder(recorder) {}
    void sample(InputFrame& frame) override;

  private:
    InputSource& inner;
    Recorder& recorder;
};
