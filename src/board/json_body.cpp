/*
 * Turns a request body into JSON, or nullopt. A plain scan measures the nesting first, so the
 * parser sees only text within MaxJsonDepth. Any JSON value is accepted, even a bare number, so
 * callers must check the type.
 */
#include "board/json_body.h"

namespace {

// The deepest nesting of arrays and objects, strings skipped; stops counting past the limit.
int nestingDepth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size() && deepest <= MaxJsonDepth; ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Three nested arrays give 3; the ninth level ends the scan.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // A stray closer can take this below zero, but the parser stops at that closer.
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::optional<nlohmann::json> parseJsonBody(std::string_view body) {
    if (nestingDepth(body) > MaxJsonDepth) {
        return std::nullopt;
    }
    // With false, bad text gives a discarded value instead of an exception.
    nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}
