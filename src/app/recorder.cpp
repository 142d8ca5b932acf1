/*
 * Writes a run as script lines through a buffered output. Frames gather in a pending record, which
 * becomes a line when the buttons change, its count is full, Escape comes, a flush is due or the
 * file closes. The seed has to be written before the first frame, because the script parser
 * refuses it later. While the output is not open, the recording calls do nothing.
 */
#include "app/recorder.h"

#include <algorithm>
#include <charconv>

#include "app/script.h"

bool Recorder::open(const std::string& path, std::string& error) {
    // Comes before the resets, since closing an earlier file still writes its pending record.
    close();
    pendingCount = 0;
    framesSinceFlush = 0;
    return out.open("--record", path, error);
}

void Recorder::writeSeed(uint32_t seed) {
    if (!out.isOpen()) {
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
    if (!out.isOpen()) {
        return;
    }
    const uint8_t buttons = buttonBits(frame);
    if (pendingCount == 0 || buttons != pendingButtons || pendingCount == MaxRecordCount) {
        writePending();
        pendingButtons = buttons;
    }
    ++pendingCount;
    // Counts frames, not lines: one button held for the first 70 frames gives records of 32, 32
    // and 6.
    if (++framesSinceFlush >= FlushFrames) {
        // A long run of one record is cut here so that it reaches the disk in time.
        writePending();
        flush();
    }
}

void Recorder::recordEscape() {
    if (!out.isOpen()) {
        return;
    }
    writePending();
    append("esc\n");
    flush();
}

bool Recorder::close() {
    if (out.isOpen()) {
        writePending();
    }
    return out.close();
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
    out.text().append(line);
    out.frameDone();
}

void Recorder::flush() {
    out.flush();
    framesSinceFlush = 0;
}

void RecordingSource::sample(InputFrame& frame) {
    inner.sample(frame);
    log.recordFrame(frame);
}
