#include "app/recorder.h"

#include <cerrno>
#include <cstring>

#include "app/script.h"

Recorder::~Recorder() {
    close();
}

bool Recorder::open(const std::string& path, std::string& error) {
    close();
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "rings: --record: cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    pendingCount = 0;
    framesSinceFlush = 0;
    return true;
}

void Recorder::writeSeed(uint32_t seed) {
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "seed %lu\n", static_cast<unsigned long>(seed));
    flush();
}

void Recorder::recordFrame(const InputFrame& frame) {
    if (file == nullptr) {
        return;
    }
    uint8_t buttons = 0;
    for (int b = 0; b < ButtonCount; ++b) {
        if (frame.down[b] != 0) {
            buttons = static_cast<uint8_t>(buttons | (1u << b));
        }
    }
    if (pendingCount == 0 || buttons != pendingButtons || pendingCount == MaxRecordCount) {
        writePending();
        pendingButtons = buttons;
    }
    ++pendingCount;
    if (++framesSinceFlush >= FlushFrames) {
        // A long run of one record is cut here so that it reaches the disk in time.
        writePending();
        flush();
    }
}

void Recorder::recordEscape() {
    if (file == nullptr) {
        return;
    }
    writePending();
    std::fputs("esc\n", file);
    flush();
}

void Recorder::close() {
    if (file == nullptr) {
        return;
    }
    writePending();
    std::fclose(file);
    file = nullptr;
}

void Recorder::writePending() {
    if (pendingCount == 0) {
        return;
    }
    char line[16];
    int length = 0;
    if (pendingButtons == 0) {
        line[length++] = '-';
    }
    for (int b = 0; b < ButtonCount; ++b) {
        if (pendingButtons & (1u << b)) {
            line[length++] = ButtonLetters[b];
        }
    }
    line[length] = '\0';
    if (pendingCount == 1) {
        std::fprintf(file, "%s\n", line);
    } else {
        std::fprintf(file, "%s x%lu\n", line, static_cast<unsigned long>(pendingCount));
    }
    pendingCount = 0;
}

void Recorder::flush() {
    std::fflush(file);
    framesSinceFlush = 0;
}

void RecordingSource::sample(InputFrame& frame) {
    inner.sample(frame);
    recorder.recordFrame(frame);
}
