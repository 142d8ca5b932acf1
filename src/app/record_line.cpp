/*
 * Turns a sampled frame into button bits, and button bits with a count into a line of script text.
 */
#include "app/record_line.h"

#include <charconv>

#include "app/script.h"

// No terminating null is written, so callers must use the returned length. Two held buttons with
// count 3 give 6 bytes: two letters, " x3" and the line end.
size_t formatRecordLine(uint8_t buttons, uint32_t count, char (&line)[MaxRecordLineBytes]) {
    size_t length = 0;
    if (buttons == 0) {
        line[length++] = '-';
    }
    for (int b = 0; b < ButtonCount; ++b) {
        if (buttons & (1u << b)) {
            line[length++] = ButtonLetters[b];
        }
    }
    if (count > 1) {
        line[length++] = ' ';
        line[length++] = 'x';
        // At most MaxRecordCount: seven digits.
        length = static_cast<size_t>(
            std::to_chars(line + length, line + sizeof line - 1, count).ptr - line);
    }
    line[length++] = '\n';
    return length;
}

uint8_t buttonBits(const InputFrame& frame) {
    uint8_t buttons = 0;
    for (int b = 0; b < ButtonCount; ++b) {
        if (frame.down[b] != 0) {
            buttons = static_cast<uint8_t>(buttons | (1u << b));
        }
    }
    return buttons;
}
