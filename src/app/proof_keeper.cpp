#include "app/proof_keeper.h"

#include <algorithm>
#include <iterator>

#include "app/proof.h"
#include "scenes/select_scene.h"

void ProofKeeper::runStarted(uint32_t seed) {
    recording.start(seed);
    failed = false;
}

void ProofKeeper::frameRan(uint64_t frame, const Scene*) {
    const uint32_t(&table)[BestScoreCount] = selectScene->bestScores;
    if (frame == 0) {
        // The table has been read from pref.dat, and no frame can raise a best before a tally.
        std::copy(std::begin(table), std::end(table), std::begin(startTable));
        std::copy(std::begin(table), std::end(table), std::begin(lastTable));
    }
    for (int stage = 0; stage < BestScoreCount; ++stage) {
        if (table[stage] > lastTable[stage]) {
            keepProof(stage, table[stage]);
        }
        lastTable[stage] = table[stage];
    }
}

void ProofKeeper::keepProof(int stage, uint32_t best) {
    if (!recording.whole()) {
        return; // too long to be verified: the earlier proof stays
    }
    Proof proof;
    proof.stage = stage;
    proof.best = best;
    proof.frames = recording.frames();
    proof.script = recording.text(proofHeader(stage, best, proof.frames));
    proof.table = encodeBestScores(startTable);
    if (!store.keep(proof)) {
        failed = true;
    }
}
