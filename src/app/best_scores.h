// pref.dat: the 20 best scores, little-endian uint32, each 0x0A byte stored as 0x0D 0x0A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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
// a save (it makes the directory); false from it means no save, and it has said why.
void setBestScoresPath(const std::string& path, bool (*prepare)());
const std::string& bestScoresPath();

// The table's file over one run: read once at start, saved whenever a new best score appears
// and again at exit, and never replaced when it exists but could not be read. Each save reads
// the file again and keeps, stage by stage, the higher score, so games played side by side keep
// each other's bests; a save that would change nothing leaves the file alone. A save that
// cannot be made is said once on stderr, in one line naming the file, the reason and whether
// best scores of this run are lost.
class BestScoreFile {
  public:
    BestScoreFile(); // at bestScoresPath(), made ready by its prepare
    explicit BestScoreFile(std::string path) : filePath(std::move(path)) {}

    // Fills the table from the file. A missing file, or one too short to hold a table, leaves
    // the table as it was.
    void load(uint32_t (&scores)[BestScoreCount]);
    // The save at exit, tried whether or not the table changed (a missing file is made);
    // false when it could not be made.
    bool save(const uint32_t (&scores)[BestScoreCount]);
    // The save after a frame: made only when the table differs from what was last saved, so a
    // new best score is on disk however the run ends afterwards.
    void saveIfChanged(const uint32_t (&scores)[BestScoreCount]);
    // Some save of this run could not be made (and was reported).
    bool failed() const { return failureReported; }
    const std::string& path() const { return filePath; }

  private:
    void report(const std::string& reason, const uint32_t (&scores)[BestScoreCount]);
    std::string filePath;
    uint32_t atStart[BestScoreCount] = {}; // the table as the run found it
    uint32_t saved[BestScoreCount] = {};   // the table as last saved (or tried)
    std::string unreadable;                // why the existing file could not be read, if so
    bool (*prepare)() = nullptr;           // makes the file's directory before a save
    bool failureReported = false;
};
