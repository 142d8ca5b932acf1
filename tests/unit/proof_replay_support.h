// Proofs replayed as a board replays them: headless, from the table they were recorded from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/game_run.h"
#include "app/proof.h"
#include "app/proof_files.h"
#include "app/script.h"
#include "app/shell.h"
#include "scenes/result_scene.h"
#include "whole_run_support.h"

namespace wholerun {

// What a replay of a proof shows: the frames it ran and the highest total a tally of the
// proof's stage reached (-1: none), as a board judges it.
struct ProofReplay {
    int exitCode = -1;
    uint64_t frames = 0;
    int64_t best = -1;
};

class TallyWatch final : public FrameObserver {
  public:
    explicit TallyWatch(int stage) : stage(stage) {}
    void frameRan(uint64_t, const Scene* scene) override {
        ++frames;
        if (scene == resultScene && resultScene->stage == stage &&
            resultScene->finalValues[Total] > best) {
            best = resultScene->finalValues[Total];
        }
    }
    uint64_t frames = 0;
    int64_t best = -1;

  private:
    int stage;
};

// Replays a proof headless in a directory of its own holding the bitmaps and the proof's table
// as pref.dat, as a board does.
inline ProofReplay replayProof(const std::string& script, const std::vector<uint8_t>& table,
                               int stage) {
    const RunDirectory directory("proof-replay");
    if (!table.empty()) {
        std::ofstream(directory.path / "pref.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(table.data()),
                   static_cast<std::streamsize>(table.size()));
    }
    InputScript parsed;
    std::string error;
    EXPECT_TRUE(parseScript(script, "proof", parsed, error)) << error;
    TallyWatch watch(stage);
    RunRequest request;
    request.script = &parsed;
    request.observers.push_back(&watch);
    ProofReplay replay;
    replay.exitCode = runHeadlessGame(request);
    replay.frames = watch.frames;
    replay.best = watch.best;
    return replay;
}

// Every proof kept in the current directory replays from its table to the best its header
// names, in the frames it names, and that best is the one pref.dat now holds for its stage.
// Returns the stages that have a proof.
inline std::vector<int> checkKeptProofs(const uint32_t (&bestScores)[StageCount]) {
    std::vector<int> stages;
    for (int stage = 0; stage < StageCount; ++stage) {
        KeptProof proof;
        bool missing = false;
        std::string error;
        if (!readKeptProof(stage, proof, missing, error)) {
            EXPECT_TRUE(missing) << error;
            continue;
        }
        stages.push_back(stage);
        const std::optional<ProofSummary> header = readProofHeader(proof.script);
        if (!header.has_value()) {
            ADD_FAILURE() << "stage " << stage << ": no proof header in "
                          << proof.script.substr(0, 80);
            continue;
        }
        EXPECT_EQ(header->stage, stage);
        EXPECT_EQ(header->best, bestScores[stage]) << "stage " << stage;
        const ProofReplay replay = replayProof(proof.script, proof.table, stage);
        EXPECT_EQ(replay.exitCode, 0);
        EXPECT_EQ(replay.best, static_cast<int64_t>(header->best)) << "stage " << stage;
        EXPECT_EQ(replay.frames, header->frames) << "stage " << stage;
    }
    return stages;
}

} // namespace wholerun
