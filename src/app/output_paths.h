// Outputs that would land on a file the run reads or writes otherwise.
#pragma once

#include <string>

#include "app/options.h"

// An output (--record, --trace, a --snapshot file, --sound-log) must not be the same file as
// the input script, the best-score file or another output: the same by device and inode once
// links and spelling are resolved, or, for a file yet to be made, the same name in the same
// directory. False, with `error` one line ("rings: --trace: same file as --input"), when one is.
bool checkOutputPaths(const Options& options, const std::string& bestScoresFile,
                      std::string& error);
