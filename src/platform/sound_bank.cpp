/*
 * Fills one sample vector per clip, from disk or from the caller, and hands out views into those
 * vectors instead of copies. A view's pointer can go stale once its clip is loaded or set again.
 */
#include "platform/sound_bank.h"

#include <fstream>
#include <iterator>

#include "platform/wav_reader.h"

bool SoundBank::load(const std::string& directory, std::string& error) {
    bool complete = true;
    for (int i = 0; i < ClipCount; ++i) {
        const std::string path = directory + "/" + clipNames[i] + ".wav";
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        std::string why;
        // Emptied before the file is tried, so a reload that fails cannot leave the old sound
        // behind.
        clips[i].clear();
        if (!in.is_open()) {
            why = "cannot be read";
        } else if (!decodeWav(bytes.data(), bytes.size(), clips[i], why)) {
            clips[i].clear();
        }
        // An empty reason means success. The loop goes on after a failure, but only the first one
        // is reported.
        if (!why.empty() && complete) {
            error.assign(path).append(": ").append(why);
            complete = false;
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
