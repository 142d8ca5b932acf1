/*
 * Writes and reads back the first line of a proof's script, and names a proof's files. The reader
 * takes the line apart from the front, each takeNumber call leaving the rest for the next, so its
 * separators must match proofHeader's text exactly and in the same order.
 */
#include "app/proof.h"

#include <cstdint>

#include "app/constants.h"
#include "app/decimal.h"

namespace {

constexpr std::string_view HeaderStart = "# proof of stage ";

// Takes the decimal number at the front of text, then the word that must follow it.
bool takeNumber(std::string_view& text, uint64_t limit, std::string_view after, uint64_t& number) {
    // In "5: best 90 in 12 frames" the word ": best " is found at 1, so "5" is parsed and "90 in
    // 12 frames" remains.
    const size_t end = text.find(after);
    if (end == std::string_view::npos || !parseDecimal(text.substr(0, end), limit, number)) {
        return false;
    }
    text.remove_prefix(end + after.size());
    return true;
}

} // namespace

std::string proofHeader(int stage, uint32_t best, uint64_t frames) {
    return std::string(HeaderStart) + std::to_string(stage) + ": best " + std::to_string(best) +
           " in " + std::to_string(frames) + " frames\n";
}

std::optional<ProofSummary> readProofHeader(std::string_view script) {
    if (script.substr(0, HeaderStart.size()) != HeaderStart) {
        return std::nullopt;
    }
    std::string_view rest = script.substr(HeaderStart.size());
    uint64_t stage = 0;
    uint64_t best = 0;
    uint64_t frames = 0;
    if (!takeNumber(rest, StageCount - 1, ": best ", stage) ||
        !takeNumber(rest, UINT32_MAX, " in ", best) ||
        !takeNumber(rest, MaxProofFrames, " frames\n", frames)) {
        return std::nullopt;
    }
    // Each number is checked against its limit above.
    return ProofSummary{static_cast<int>(stage), static_cast<uint32_t>(best), frames};
}

std::string proofName(int stage) {
    return std::string(stage < 10 ? "stage-0" : "stage-") + std::to_string(stage);
}
