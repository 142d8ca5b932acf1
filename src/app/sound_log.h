// --sound-log: one line per sound cue, "FRAME NAME", in the order the frames ran.
#pragma once

#include <cstdint>
#include <string>

#include "app/output_file.h"
#include "app/sound_events.h"

// Lines gather in a buffer reserved at open and reach the file in large writes. The file is
// checked at open and emptied only by the first write or the close (see OutputFile), so a run
// that never closes it leaves it as it was.
class SoundLogWriter final : public SoundListener {
  public:
    // On failure `error` is one line: "rings: --sound-log: cannot write ...".
    bool open(const std::string& path, std::string& error);
    void soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) override;
    // Writes what is left; false if any write failed (said on stderr).
    bool close();

  private:
    void writeBuffer();
    OutputFile file;
    bool active = false;
    std::string buffer;
};
