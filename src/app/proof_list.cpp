/*
 * Builds the text listing of best scores and kept proofs, reading both afresh on each call. A
 * proof's cell shows what the header of its script says; nothing is replayed here, and the two
 * columns are not compared with each other.
 */
#include "app/proof_list.h"

#include <optional>

#include "app/best_scores.h"
#include "app/proof.h"
#include "app/proof_files.h"
#include "platform/core/quoted.h"

namespace {

// A column of this width, then the next.
std::string column(std::string text, size_t width) {
    // A text that fills its column still gets one space, so cells never touch: at width 7, "12" is
    // padded to 7 characters, while a 7-character text grows to 8.
    text.resize(text.size() + 1 > width ? text.size() + 1 : width, ' ');
    return text;
}

std::string proofColumn(int stage) {
    KeptProof proof;
    bool missing = false;
    std::string error;
    if (!readKeptProof(stage, proof, missing, error)) {
        // The error begins with "rings: ", so cutting through the first space leaves just the path
        // and the reason.
        return missing ? "none" : "unreadable: " + error.substr(error.find(' ') + 1);
    }
    const std::optional<ProofSummary> summary = readProofHeader(proof.script);
    if (!summary.has_value() || summary->stage != stage) {
        return "not a proof of this stage";
    }
    return std::to_string(summary->best) + " in " + std::to_string(summary->frames) + " frames";
}

} // namespace

std::string listProofs() {
    const std::string directory = proofsDirectory();
    if (directory.empty()) {
        return "No place for best scores or proofs: neither XDG_DATA_HOME nor HOME is an "
               "absolute directory.\n";
    }
    uint32_t scores[BestScoreCount] = {};
    BestScoreFile(bestScoresPath()).load(scores);
    std::string text = "Best scores in " + escaped(bestScoresPath()) + ", proofs in " +
                       escaped(directory) + "/\n" + column("Stage", 7) + column("Best", 12) +
                       "Proof\n";
    for (int stage = 0; stage < BestScoreCount; ++stage) {
        text += column(std::to_string(stage), 7);
        text += column(scores[stage] == 0 ? "-" : std::to_string(scores[stage]), 12);
        text += proofColumn(stage) + "\n";
    }
    return text;
}
