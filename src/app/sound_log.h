// --sound-log: one line per sound cue, "FRAME NAME", in the order the frames ran.
#pragma once

#include <cstdint>
#include <string>

#include "app/buffered_output.h"
#include "platform/sound/sound_events.h"

// Written through a BufferedOutput: a run that never closes it leaves the file as it was.
class SoundLogWriter final : public SoundListener {
  public:
    SoundLogWriter();
    // On failure `error` is one line: "rings: --sound-log: cannot write ...".
    bool open(const std::string& path, std::string& error);
    void soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) override;
    // Writes what is left; false if any write failed (said on stderr).
    bool close();

  private:
    BufferedOutput output;
};
