// The clips as the game plays them: the files the build wrote into RINGS_RUN_DIR/sound, read
// once per test program, so that the tests of the sounds do not render the music again
// (SoundClips.BuiltFilesHoldTheRenderedSamples ties the files to the recipes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/sound_clips.h"
#include "platform/sound/wav_reader.h"

inline const std::vector<int16_t>& builtClip(Clip clip) {
    static std::vector<int16_t> read[ClipCount];
    std::vector<int16_t>& samples = read[static_cast<int>(clip)];
    if (samples.empty()) {
        const std::string path =
            std::string(RINGS_RUN_DIR "/sound/") + clipNames[static_cast<int>(clip)] + ".wav";
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        std::string error;
        if (!decodeWav(bytes.data(), bytes.size(), samples, error)) {
            ADD_FAILURE() << path << ": " << error;
        }
    }
    return samples;
}
