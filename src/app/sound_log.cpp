#include "app/sound_log.h"

#include <charconv>

namespace {

// The longest line is a frame number of 20 digits, a space, a name of a dozen letters and a
// newline; a frame's cues are at most SoundQueueSize lines.
constexpr size_t MaxFrameText = size_t{SoundQueueSize} * 48;
constexpr size_t SoundLogWriteAt = size_t{32} << 10;

} // namespace

SoundLogWriter::SoundLogWriter() : output(SoundLogWriteAt, MaxFrameText) {}

bool SoundLogWriter::open(const std::string& path, std::string& error) {
    return output.open("--sound-log", path, error);
}

void SoundLogWriter::soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) {
    if (!output.isOpen() || count == 0) {
        return;
    }
    std::string& buffer = output.text();
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, frame).ptr;
    for (int i = 0; i < count; ++i) {
        buffer.append(digits, static_cast<size_t>(end - digits));
        buffer += ' ';
        appendSoundName(buffer, cues[i]);
        buffer += '\n';
    }
    output.frameDone();
}

bool SoundLogWriter::close() {
    return output.close();
}
