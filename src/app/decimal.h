// The one number syntax of the command line and of scripts: plain decimal digits.
#pragma once

#include <cstdint>
#include <string_view>

// True when text is one or more of the digits 0-9 (leading zeros allowed, no sign, no space)
// and its value is at most max. Any length is read without overflow.
constexpr bool parseDecimal(std::string_view text, uint64_t max, uint64_t& value) {
    if (text.empty()) {
        return false;
    }
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        if (digit > max || result > (max - digit) / 10) {
            return false;
        }
        result = result * 10 + digit;
    }
    value = result;
    return true;
}
