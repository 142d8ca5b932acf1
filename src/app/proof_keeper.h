// Keeps the proof of every new best score of a run: the recording from the run's first frame to
// the frame whose table first shows the new best (the result's first frame), with the table the
// run started from, handed to a store that replaces the stage's earlier proof.
#pragma once

#include <cstdint>

#include "app/best_scores.h"
#include "app/proof_recording.h"
#include "app/shell.h"

class ProofStore;

class ProofKeeper final : public FrameObserver {
  public:
    explicit ProofKeeper(ProofStore& store) : store(store) {}
    // Wraps the run's input like the recorder (see GameRun).
    InputLog& log() { return recording; }
    void runStarted(uint32_t seed) override;
    void frameRan(uint64_t frame, const Scene* scene) override;
    // False when a proof could not be kept (the store has said why).
    bool runEnded() override { return !failed; }

  private:
    void keepProof(int stage, uint32_t best);
    ProofStore& store;
    ProofRecording recording;
    uint32_t startTable[BestScoreCount] = {}; // as the run found it
    uint32_t lastTable[BestScoreCount] = {};  // as the previous frame left it
    bool failed = false;
};
