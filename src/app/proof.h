// A proof: the recording of a run from its first frame to a stage's new best score, with the
// best-score table the run started from, so that a replay from that table reaches that best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A board verifies runs of at most three hours, sent as at most 1 MiB of script; a run that
// goes on longer keeps no further proof, and its recording stops growing.
constexpr uint64_t MaxProofFrames = 360000;
constexpr size_t MaxProofBytes = size_t{1} << 20;

struct Proof {
    int stage = 0;              // 0..StageCount-1
    uint32_t best = 0;          // the stage's new best score
    uint64_t frames = 0;        // frames in the recording, the result's first frame the last
    std::string script;         // the recording as an input script, its first line the header below
    std::vector<uint8_t> table; // the stored pref.dat the run started from
};

// Where a proof goes: files beside pref.dat, or the page's storage.
class ProofStore {
  public:
    virtual ~ProofStore() = default;
    // False when the proof could not be kept (said once by the store).
    virtual bool keep(const Proof& proof) = 0;
};

// The script's first line, a comment: "# proof of stage 5: best 123456 in 4321 frames".
std::string proofHeader(int stage, uint32_t best, uint64_t frames);

// What a kept proof's header says; nothing when its first line is not a proof header.
struct ProofSummary {
    int stage = 0;
    uint32_t best = 0;
    uint64_t frames = 0;
};
std::optional<ProofSummary> readProofHeader(std::string_view script);

// "stage-05": the name of a stage's proof files without their extension.
std::string proofName(int stage);
