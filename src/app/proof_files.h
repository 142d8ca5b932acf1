// The proofs on disk: runs/stage-NN.txt (the recording) and runs/stage-NN.pref.dat (the table the
// run started from) beside pref.dat, each written whole through a temporary file as pref.dat is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/proof.h"

// The directory beside the best-score file in use; empty when the best scores have no place.
std::string proofsDirectory();
// A stage's file of the given extension (".txt" or ".pref.dat") in that directory.
std::string proofFile(int stage, const std::string& extension);

// Writes each proof over the stage's earlier one. The first proof that cannot be written is
// said in one line; the run then ends with 3.
class ProofFiles final : public ProofStore {
  public:
    bool keep(const Proof& proof) override;

  private:
    bool reported = false;
};

struct KeptProof {
    std::string script;
    std::vector<uint8_t> table; // empty when the proof has no table beside it
};

// Reads a stage's kept proof. False when there is none (`missing` set) or it cannot be read;
// `error` then says why in one line naming the file.
bool readKeptProof(int stage, KeptProof& proof, bool& missing, std::string& error);
