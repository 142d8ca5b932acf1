/*
 * Turns the bytes of a WAV file into samples in one forward pass. Once the 12-byte header is
 * recognised, each chunk's length is held against the buffer before its body is read. A format
 * chunk must pass its check before the first data chunk is decoded, and that chunk ends the walk;
 * chunks with other tags are stepped over.
 */
#include "platform/sound/wav_reader.h"

#include <cstring>

#include "platform/sound/sound_clips.h"

namespace {

// Builds the number from its highest byte down, whatever the host's byte order: 0x80 0xBB gives
// 0xBB, then 0xBB80, which is 48000.
uint32_t little(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

bool tagIs(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

bool checkFormat(const uint8_t* chunk, uint32_t length, std::string& error) {
    // The last field read below ends at byte 16; a longer chunk passes and its extra bytes are
    // ignored.
    if (length < 16) {
        error = "format chunk too short";
        return false;
    }
    const uint32_t format = little(chunk, 2);
    const uint32_t channels = little(chunk + 2, 2);
    const uint32_t rate = little(chunk + 4, 4);
    const uint32_t bits = little(chunk + 14, 2);
    if (format != 1 || channels != 1 || rate != ClipSampleRate || bits != 16) {
        error = "not 16-bit mono PCM at 48000 Hz";
        return false;
    }
    return true;
}

} // namespace

bool decodeWav(const uint8_t* data, size_t size, std::vector<int16_t>& samples,
               std::string& error) {
    if (size < 12 || !tagIs(data, "RIFF") || !tagIs(data + 8, "WAVE")) {
        error = "not a WAV file";
        return false;
    }
    bool formatSeen = false;
    size_t at = 12;
    // Chunks are walked in 64 bits so a huge length cannot wrap past the end.
    while (at + 8 <= size) {
        const uint8_t* chunk = data + at;
        const uint64_t length = little(chunk + 4, 4);
        const uint64_t bodyEnd = at + 8 + length;
        if (bodyEnd > size) {
            error = "truncated";
            return false;
        }
        if (tagIs(chunk, "fmt ")) {
            if (!checkFormat(chunk + 8, static_cast<uint32_t>(length), error)) {
                return false;
            }
            formatSeen = true;
        } else if (tagIs(chunk, "data")) {
            if (!formatSeen) {
                error = "sound data before its format";
                return false;
            }
            // An odd last byte is dropped: 5 bytes give 2 samples.
            samples.resize(static_cast<size_t>(length / 2));
            for (size_t i = 0; i < samples.size(); ++i) {
                samples[i] = static_cast<int16_t>(little(chunk + 8 + 2 * i, 2));
            }
            return true;
        }
        // A 5-byte chunk at 12 has its body end at 25, so the next one starts at 26.
        at = static_cast<size_t>(bodyEnd + (length & 1)); // chunks are padded to even length
    }
    error = formatSeen ? "no sound data" : "no format chunk";
    return false;
}
