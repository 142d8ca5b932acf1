/*
 * Builds message text byte by byte, so a character of several UTF-8 bytes becomes several escapes:
 * C3 A9 gives \xC3\xA9.
 */
#include "platform/core/quoted.h"

#include <cstdio>

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would otherwise be negative and print as more
        // than two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string quoted(std::string_view text) {
    // Appended piece by piece: g++ 12 at -O3 misreads "'" + std::string as an overlapping copy.
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    out += escaped(text);
    out += '\'';
    return out;
}
