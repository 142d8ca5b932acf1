// Reads the game's sound files: RIFF WAVE, PCM, one channel, signed 16-bit, at 48 kHz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False, with a one-line reason, for anything else or a damaged file.
bool decodeWav(const uint8_t* data, size_t size, std::vector<int16_t>& samples, std::string& error);
