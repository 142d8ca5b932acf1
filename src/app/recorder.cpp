#include "app/recorder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "app/script.h"

bool Recorder::open(const std::string& path, std::string& error) {
    close();
    file = OutputFile();
    active = file.prepare("--record", path, error);
    used = 0;
    pendingCount = 0;
    framesSinceFlush = 0;
    return active;
}

void Recorder::writeSeed(uint32_t seed) {
    if (!active) {
        return;
    }
    char line[MaxLineBytes];
    constexpr std::string_view SeedWord = "seed ";
    char* end = std::copy(SeedWord.begin(), SeedWord.end(), line);
    end = std::to_chars(end, line + sizeof line - 1, seed).ptr; // 10 digits at most
    *end++ = '\n';
    append(std::string_view(line, static_cast<size_t>(end - line)));
    flush();
}

void Recorder::recordFrame(const InputFrame& frame) {
    if (!active) {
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
    if (!active) {
        return;
    }
    writePending();
    append("esc\n");
    flush();
}

bool Recorder::close() {
    if (!active) {
        return true;
    }
    writePending();
    flush();
    active = false;
    return file.finish();
}

void Recorder::writePending() {
    if (pendingCount == 0) {
        return;
    }
    char line[MaxLineBytes];
    size_t length = 0;
    if (pendingButtons == 0) {
        line[length++] = '-';
    }
    for (int b = 0; b < ButtonCount; ++b) {
        if (pendingButtons & (1u << b)) {
            line[length++] = ButtonLetters[b];
        }
    }
    if (pendingCount > 1) {
        line[length++] = ' ';
        line[length++] = 'x';
        length = static_cast<size_t>(std::to_chars(line + length, line + sizeof line - 1,
                                                   pendingCount)
                                         .ptr -
                                     line); // at most MaxRecordCount: seven digits
    }
    line[length++] = '\n';
    append(std::string_view(line, length));
    pendingCount = 0;
}

void Recorder::append(std::string_view line) {
    if (used + line.size() > sizeof buffer) {
        flush();
    }
    std::memcpy(buffer + used, line.data(), line.size());
    used += line.size();
}

void Recorder::flush() {
    file.write(buffer, used);
    used = 0;
    framesSinceFlush = 0;
}

void RecordingSource::sample(InputFrame& frame) {
    inner.sample(frame);
    recorder.recordFrame(frame);
}
