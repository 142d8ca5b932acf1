#include "app/sound_log.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// The longest line is a frame number of 20 digits, a space, a name of a dozen letters and a
// newline; a frame's cues are at most SoundQueueSize lines.
constexpr size_t MaxFrameText = size_t{SoundQueueSize} * 48;
constexpr size_t SoundLogWriteAt = size_t{32} << 10;
constexpr size_t SoundLogReserve = SoundLogWriteAt + MaxFrameText;

} // namespace

SoundLogWriter::~SoundLogWriter() {
    close();
}

bool SoundLogWriter::open(const std::string& path, std::string& error) {
    close();
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "rings: --sound-log: cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    failed = false;
    buffer.clear();
    buffer.reserve(SoundLogReserve);
    return true;
}

void SoundLogWriter::soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) {
    if (file == nullptr || count == 0) {
        return;
    }
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, frame).ptr;
    for (int i = 0; i < count; ++i) {
        buffer.append(digits, static_cast<size_t>(end - digits));
        buffer += ' ';
        appendSoundName(buffer, cues[i]);
        buffer += '\n';
    }
    if (buffer.size() >= SoundLogWriteAt) {
        writeBuffer();
    }
}

bool SoundLogWriter::close() {
    if (file == nullptr) {
        return !failed;
    }
    writeBuffer();
    if (std::fclose(file) != 0) {
        failed = true;
    }
    file = nullptr;
    return !failed;
}

void SoundLogWriter::writeBuffer() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) {
        failed = true;
    }
    buffer.clear();
}
