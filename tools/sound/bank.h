// Every clip of the game rendered from its recipe, and written out as WAV files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/sound_clips.h"

// The finished samples of one clip: mono, 16-bit, ClipSampleRate.
std::vector<int16_t> renderClip(Clip clip);

// A 16-bit mono PCM WAV file holding the samples.
std::vector<uint8_t> wavBytes(const std::vector<int16_t>& samples);

// Writes NAME.wav for every clip into directory (created if missing). False, with a reason.
bool writeSounds(const std::string& directory, std::string& error);
