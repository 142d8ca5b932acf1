// What the best-score file tests share: tables in their stored form, whole-file reads and writes,
// and a fixture that runs each test in a fresh directory of its own.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/best_scores.h"
#include "platform/core/file_system.h"
#include "working_directory.h"

namespace best_scores_support {

using Bytes = std::vector<uint8_t>;

inline Bytes storedWith(int stage, uint32_t score) {
    uint32_t scores[BestScoreCount] = {};
    scores[stage] = score;
    return encodeBestScores(scores);
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Two tables whose stored forms differ in length as well as content, so any blend of the two,
// or a file cut short, matches neither.
inline void tableOne(uint32_t (&scores)[BestScoreCount]) {
    for (int s = 0; s < BestScoreCount; ++s) {
        scores[s] = 1000u + static_cast<uint32_t>(s); // no 0x0A byte: 80 stored bytes
    }
}
inline void tableTwo(uint32_t (&scores)[BestScoreCount]) {
    for (int s = 0; s < BestScoreCount; ++s) {
        scores[s] = 0x0A0A0A0Au - static_cast<uint32_t>(s); // mostly line feeds: ~140 bytes
    }
}

// After saves of the two tables side by side: pref.dat holds one of them whole, and nothing else
// is left in the directory.
inline void expectOneOfTheTablesAlone(const std::filesystem::path& directory,
                                      const uint32_t (&one)[BestScoreCount],
                                      const uint32_t (&two)[BestScoreCount]) {
    const Bytes now = readFile(directory / "pref.dat");
    EXPECT_TRUE(now == encodeBestScores(one) || now == encodeBestScores(two));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"pref.dat"});
}

// Runs each test in a fresh directory of its own, with a table to load into and save from.
struct BestScoreSaving : ::testing::Test {
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    WorkingDirectory work{"pref-" + currentTestName()};
    const std::filesystem::path directory = work.path;
    uint32_t scores[BestScoreCount] = {};
};

// pref.dat is there but cannot be read (`reason` is what the message says of it): the run
// starts from zeros, every save refuses in one line for the whole run, and the file is left as
// it was, the same file with the same time.
inline void expectNeverReplaced(const BestScoreSaving& test, const char* reason) {
    const uint64_t before = identifyFile("pref.dat").number;
    const auto changed = std::filesystem::last_write_time("pref.dat");
    uint32_t table[BestScoreCount] = {};
    BestScoreFile file;
    file.load(table);
    EXPECT_EQ(table[2], 0u);
    testing::internal::CaptureStderr();
    file.saveIfChanged(table); // nothing new: no save is tried
    table[4] = 500;
    file.saveIfChanged(table);
    EXPECT_FALSE(file.save(table));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(said, std::string("rings: cannot save the best scores to 'pref.dat': it could "
                                "not be read ") +
                        reason +
                        ", so it is left as it was; the new best scores of this run are lost\n");
    EXPECT_EQ(identifyFile("pref.dat").number, before);
    EXPECT_EQ(std::filesystem::last_write_time("pref.dat"), changed);
    EXPECT_EQ(test.entries(), std::vector<std::string>{"pref.dat"});
}

} // namespace best_scores_support
