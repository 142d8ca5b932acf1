// The run so far, held in memory as a packed script (a byte for most records) so that any new
// best can be proven by the recording up to its frame. It stops growing, and can prove nothing
// more, once the run is longer than a board verifies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/input_log.h"
#include "app/script.h"

class ProofRecording final : public InputLog {
  public:
    ProofRecording();
    void start(uint32_t seed);
    void recordFrame(const InputFrame& frame) override;
    void recordEscape() override;
    // Still the whole run, within the limits of a proof.
    bool whole() const { return !tooLong; }
    uint64_t frames() const { return frameCount; }
    // The script of the run so far: the header, the seed line, one line per item.
    std::string text(const std::string& header) const;

  private:
    void add(const ScriptItem& item);
    void commitPending();
    InputScript script;
    ScriptItem pending; // the record being extended, count 0 when none
    uint64_t frameCount = 0;
    size_t textBytes = 0; // of the committed items and the seed line
    bool tooLong = false;
};
