// --sound-log: one line per sound cue, "FRAME NAME", in the order the frames ran.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/sound_events.h"

// Lines gather in a buffer reserved at open and reach the file in large writes.
class SoundLogWriter final : public SoundListener {
  public:
    ~SoundLogWriter() override;
    // Creates or truncates the file; on failure `error` is one line: "rings: --sound-log: ...".
    bool open(const std::string& path, std::string& error);
    void soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) override;
    // Writes what is left; false if any write failed.
    bool close();

  private:
    void writeBuffer();
    std::FILE* file = nullptr;
    std::string buffer;
    bool failed = false;
};
