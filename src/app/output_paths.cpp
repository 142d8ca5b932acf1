/*
 * Refuses a run in which an output would land on a file already in use by that run. It gathers the
 * identities of the input script and the best-score file, then tests the outputs one by one, each
 * that passes joining the list the later ones are tested against. The first clash ends the check.
 */
#include "app/output_paths.h"

#include <vector>

#include "platform/core/file_system.h"
#include "platform/core/quoted.h"

namespace {

struct NamedFile {
    std::string label; // as the message names it
    FileIdentity identity;
};

} // namespace

bool checkOutputPaths(const Options& options, const std::string& bestScoresFile,
                      std::string& error) {
    std::vector<NamedFile> others; // what an output must not be: inputs, then earlier outputs
    if (!options.inputFile.empty()) {
        others.push_back({"--input", identifyFile(options.inputFile)});
    }
    if (!bestScoresFile.empty()) {
        others.push_back(
            {"the best-score file " + quoted(bestScoresFile), identifyFile(bestScoresFile)});
    }
    std::vector<NamedFile> outputs;
    if (!options.recordFile.empty()) {
        outputs.push_back({"--record", identifyFile(options.recordFile)});
    }
    if (!options.traceFile.empty()) {
        outputs.push_back({"--trace", identifyFile(options.traceFile)});
    }
    for (const SnapshotRequest& snapshot : options.snapshots) {
        outputs.push_back({"--snapshot", identifyFile(snapshot.file)});
    }
    if (!options.soundLogFile.empty()) {
        outputs.push_back({"--sound-log", identifyFile(options.soundLogFile)});
    }
    for (const NamedFile& output : outputs) {
        for (const NamedFile& other : others) {
            if (output.identity == other.identity) {
                const bool twice = other.label == output.label;
                // Labels are equal only for two snapshots, which gives "--snapshot: same file as
                // another --snapshot".
                error = "rings: " + output.label + ": same file as " +
                        (twice ? "another " + other.label : other.label);
                return false;
            }
        }
        // Added only after its own comparisons, since otherwise each output would match itself.
        others.push_back(output);
    }
    return true;
}
