/*
 * Records a run as packed script items while counting the bytes its text would take, so the proof
 * limits are applied as frames arrive. Equal consecutive frames gather in a pending item, which
 * moves to the script when the buttons change, its count is full or Escape comes. Passing a limit
 * drops the script, and further records are ignored until start() is called again.
 */
#include "app/proof_recording.h"

#include <string_view>

#include "app/proof.h"
#include "app/record_line.h"

namespace {

// Room left for the header line in a proof of at most MaxProofBytes.
constexpr size_t HeaderRoom = 128;
constexpr std::string_view EscapeLine = "esc\n";
// Enough for an ordinary run of some minutes without growing during play.
constexpr size_t ReservedBytes = 16384;

// Formats into a scratch buffer just for the length, so the byte count agrees with what text()
// writes.
size_t lineBytes(const ScriptItem& item) {
    if (item.kind == ScriptItemKind::Escape) {
        return EscapeLine.size();
    }
    char line[MaxRecordLineBytes];
    return formatRecordLine(item.buttons, item.count, line);
}

} // namespace

ProofRecording::ProofRecording() {
    script.packed.reserve(ReservedBytes);
    pending.count = 0;
}

void ProofRecording::start(uint32_t seed) {
    script.packed.clear();
    script.hasSeed = true;
    script.seed = seed;
    pending.count = 0;
    frameCount = 0;
    textBytes = std::string_view("seed \n").size() + std::to_string(seed).size();
    tooLong = false;
}

void ProofRecording::recordFrame(const InputFrame& frame) {
    if (tooLong) {
        return;
    }
    const uint8_t buttons = buttonBits(frame);
    if (pending.count == 0 || pending.buttons != buttons || pending.count == MaxRecordCount) {
        commitPending();
        pending = ScriptItem{ScriptItemKind::Frame, buttons, 0};
    }
    ++pending.count;
    ++frameCount;
    // The pending line is measured again on every frame because it lengthens with its count: one
    // letter takes 2 bytes alone, but 6 with " x10".
    if (frameCount > MaxProofFrames ||
        textBytes + lineBytes(pending) + HeaderRoom > MaxProofBytes) {
        tooLong = true;
        script.packed = {}; // nothing of it can prove anything any more
    }
}

void ProofRecording::recordEscape() {
    if (tooLong) {
        return;
    }
    // Frames held so far go in first, so that Escape keeps its place after them.
    commitPending();
    add(ScriptItem{ScriptItemKind::Escape, 0, 1});
}

void ProofRecording::commitPending() {
    if (pending.count != 0) {
        add(pending);
        pending.count = 0;
    }
}

void ProofRecording::add(const ScriptItem& item) {
    const size_t bytes = lineBytes(item);
    if (textBytes + bytes + HeaderRoom > MaxProofBytes) {
        tooLong = true;
        script.packed = {};
        return;
    }
    script.add(item);
    textBytes += bytes;
}

std::string ProofRecording::text(const std::string& header) const {
    std::string text;
    text.reserve(header.size() + textBytes + MaxRecordLineBytes);
    text += header;
    text += "seed " + std::to_string(script.seed) + "\n";
    char line[MaxRecordLineBytes];
    for (ScriptCursor cursor(script); !cursor.atEnd();) {
        const ScriptItem item = cursor.take();
        if (item.kind == ScriptItemKind::Escape) {
            text += EscapeLine;
        } else {
            text.append(line, formatRecordLine(item.buttons, item.count, line));
        }
    }
    // Written without being committed: the recording can go on extending this item after a proof
    // is taken.
    if (pending.count != 0) {
        text.append(line, formatRecordLine(pending.buttons, pending.count, line));
    }
    return text;
}
