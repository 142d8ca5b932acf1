// The game's clips in memory, read once at start-up from the sound directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mixer.h"
#include "platform/sound_clips.h"

class SoundBank {
  public:
    // Reads DIRECTORY/NAME.wav for every clip. A file that cannot be read leaves its clip
    // silent; false then, with one line naming the first such file.
    bool load(const std::string& directory, std::string& error);
    // Takes the samples of one clip (tests, the browser's own loading).
    void setClip(Clip clip, std::vector<int16_t> samples);
    ClipView clip(Clip clip) const;

  private:
    std::vector<int16_t> clips[ClipCount];
};
