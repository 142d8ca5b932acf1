// pref.dat: the 20 best scores, little-endian uint32, each 0x0A byte stored as 0x0D 0x0A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/constants.h"

// One best score per stage.
constexpr int BestScoreCount = StageCount;
constexpr size_t BestScoreBytes = BestScoreCount * 4;

// The stored form of a table: every 0x0A written as 0x0D 0x0A.
std::vector<uint8_t> encodeBestScores(const uint32_t (&scores)[BestScoreCount]);
// Undoes the translation; false (table untouched) unless 80 logical bytes come out.
// Whatever follows them is ignored.
bool decodeBestScores(const uint8_t* data, size_t size, uint32_t (&scores)[BestScoreCount]);

// Where the table is kept: "pref.dat" in the working directory unless set. prepare runs before
// each save (it makes the directory); false from it means no save.
void setBestScoresPath(const std::string& path, bool (*prepare)());
const std::string& bestScoresPath();

// Fill and save a best-score table (the stage-select scene's) from and to bestScoresPath().
// A file that cannot be read leaves the table as it was.
void loadBestScores(uint32_t (&scores)[BestScoreCount]);
void saveBestScores(const uint32_t (&scores)[BestScoreCount]);

// The save itself: a temporary file beside the target, flushed, then renamed over it.
// On any failure the old file is left as it was and the temporary file is removed.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
