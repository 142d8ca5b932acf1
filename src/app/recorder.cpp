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
    const uint8_t buttons = buttonBits(frame);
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
    append(std::string_view(line, formatRecordLine(pendingButtons, pendingCount, line)));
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
    log.recordFrame(frame);
}
