// The game's clips in memory, read once at start-up from the sound directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/mixer.h"
#include "platform/sound/sound_clips.h"

// The longest clip a sound file may hold, with room to spare: minutes of 16-bit stereo at the
// clips' rate, where the longest music the generator writes lasts seconds. A bigger file is
// refused unread, so a link to /dev/zero or a huge stray file cannot exhaust the memory.
constexpr size_t MaxClipSeconds = 240;
constexpr size_t MaxClipChannels = 2;
constexpr size_t MaxClipFileBytes =
    MaxClipSeconds * static_cast<size_t>(ClipSampleRate) * MaxClipChannels * sizeof(int16_t) +
    (1u << 20); // a megabyte for the chunks around the samples

class SoundBank {
  public:
    // Reads DIRECTORY/NAME.wav for every clip, each only when it is a regular file within
    // MaxClipFileBytes, opened without blocking. A file that cannot be read leaves its clip
    // silent; false then, with one line naming the first such file and why.
    bool load(const std::string& directory, std::string& error);
    // Takes the samples of one clip (tests, the browser's own loading).
    void setClip(Clip clip, std::vector<int16_t> samples);
    ClipView clip(Clip clip) const;

  private:
    std::vector<int16_t> clips[ClipCount];
};
