/*
 * Turns a replay's result into one line of text and reads such a line back. The first word gives
 * the kind, and what follows the first space is either numbers or a message, so the two functions
 * must change together.
 */
#include "board/verdict_line.h"

#include <charconv>
#include <string_view>

namespace {

// The whole text must be one number that fits T: "12x", empty text and an overflow all give false.
template <typename T> bool readNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && at == end;
}

} // namespace

std::string formatVerdict(const ReplayVerdict& verdict) {
    switch (verdict.kind) {
    case ReplayVerdict::Replayed:
        return "replayed " + std::to_string(verdict.frames) + " " + std::to_string(verdict.best);
    case ReplayVerdict::BadScript:
        return "bad-script " + verdict.message;
    case ReplayVerdict::TooLong:
        return "too-long " + std::to_string(verdict.frames);
    case ReplayVerdict::Failed:
        break;
    }
    return "failed " + verdict.message;
}

bool parseVerdict(const std::string& text, ReplayVerdict& verdict) {
    std::string_view line = text;
    // One closing newline is allowed; a newline left after this makes the text more than one line
    // and it is refused.
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    const size_t space = line.find(' ');
    if (space == std::string_view::npos || line.find('\n') != std::string_view::npos) {
        return false;
    }
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = line.substr(space + 1);
    // The verdict is overwritten before the numbers are checked, so after a false return it may be
    // half filled and should not be used.
    verdict = ReplayVerdict{};
    if (word == "replayed") {
        const size_t gap = rest.find(' ');
        verdict.kind = ReplayVerdict::Replayed;
        // "replayed 1200 -1" gives 1200 frames and no total reached, while a best of -2 is
        // refused.
        return gap != std::string_view::npos && readNumber(rest.substr(0, gap), verdict.frames) &&
               readNumber(rest.substr(gap + 1), verdict.best) && verdict.best >= -1;
    }
    if (word == "too-long") {
        verdict.kind = ReplayVerdict::TooLong;
        return readNumber(rest, verdict.frames);
    }
    if (word == "bad-script" || word == "failed") {
        verdict.kind = word == "failed" ? ReplayVerdict::Failed : ReplayVerdict::BadScript;
        verdict.message = std::string(rest);
        return !rest.empty();
    }
    return false;
}
