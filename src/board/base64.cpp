/*
 * Converts between bytes and base64 text, three bytes to four characters, by way of a 24-bit group
 * held in a uint32_t. Decoding accepts exactly one spelling for each byte string, so line breaks,
 * missing padding and stray bits all give nullopt, while empty text gives an empty string.
 */
#include "board/base64.h"

#include <cstdint>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

} // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        // Padding is looked for in the last group alone. An '=' anywhere else reaches valueOf,
        // which returns -1 for it, and the text is refused.
        const int pads = !last ? 0 : text[at + 3] != '=' ? 0 : text[at + 2] != '=' ? 1 : 2;
        uint32_t group = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int v = i >= 4 - static_cast<size_t>(pads) ? 0 : valueOf(text[at + i]);
            if (v < 0) {
                return std::nullopt;
            }
            group = group << 6 | static_cast<uint32_t>(v);
        }
        // Canonical only: the bits a padded group leaves over must be zero.
        if ((pads == 1 && (group & 0xff) != 0) || (pads == 2 && (group & 0xffff) != 0)) {
            // "QQ==" decodes to "A", but "QR==" would give the same byte with 0x1000 left over in
            // the group, so it is refused.
            return std::nullopt;
        }
        const char decoded[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8),
                                 static_cast<char>(group)};
        bytes.append(decoded, 3 - static_cast<size_t>(pads));
    }
    return bytes;
}

std::string encodeBase64(std::string_view bytes) {
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - at);
        uint32_t group = 0;
        for (size_t i = 0; i < 3; ++i) {
            group = group << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0U);
        }
        for (size_t i = 0; i < 4; ++i) {
            // A group of count bytes fills count + 1 characters and the rest is padding: the
            // single byte "A" becomes "QQ==".
            text += i <= count ? Alphabet[(group >> (18 - 6 * i)) & 63] : '=';
        }
    }
    return text;
}
