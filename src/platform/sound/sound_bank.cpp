/*
 * Fills a table of sample vectors, one per clip, from WAV files or from a caller, and lends them
 * out as pointer and length. A view borrows the vector's storage, so one taken earlier must not be
 * used after load() or setClip() has replaced that clip.
 */
#include "platform/sound/sound_bank.h"

#include "platform/core/quoted.h"
#include "platform/core/whole_file.h"
#include "platform/sound/wav_reader.h"

bool SoundBank::load(const std::string& directory, std::string& error) {
    bool complete = true;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < ClipCount; ++i) {
        const std::string path = directory + "/" + clipNames[i] + ".wav";
        std::string why;
        clips[i].clear();
        if (!readWholeFile(path, MaxClipFileBytes, bytes, why) ||
            !decodeWav(bytes.data(), bytes.size(), clips[i], why)) {
            clips[i].clear();
            // Later failures leave the first message standing, and the loop goes on to the
            // remaining clips.
            if (complete) {
                error.assign(escaped(path)).append(": ").append(why);
                complete = false;
            }
        }
    }
    return complete;
}

void SoundBank::setClip(Clip clip, std::vector<int16_t> samples) {
    clips[static_cast<int>(clip)] = std::move(samples);
}

ClipView SoundBank::clip(Clip clip) const {
    const std::vector<int16_t>& samples = clips[static_cast<int>(clip)];
    return ClipView{samples.data(), static_cast<uint32_t>(samples.size())};
}
