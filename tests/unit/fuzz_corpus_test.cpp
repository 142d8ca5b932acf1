// Every file of the fuzzers' seed corpus, crashes found by fuzzing included, replayed through the
// same readers in the normal (and sanitized) test suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/best_scores.h"
#include "app/script.h"
#include "platform/bmp_reader.h"

namespace {

std::vector<std::vector<uint8_t>> corpus(const std::string& target) {
    std::vector<std::vector<uint8_t>> inputs;
    const auto directory = std::filesystem::path(RINGS_SOURCE_DIR) / "fuzz" / "corpus" / target;
    if (!std::filesystem::is_directory(directory)) {
        return inputs;
    }
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

} // namespace

TEST(FuzzCorpus, EveryInputIsReadOrRefusedCleanly) {
    for (const auto& input : corpus("best_scores")) {
        uint32_t scores[BestScoreCount] = {};
        decodeBestScores(input.data(), input.size(), scores);
    }
    for (const auto& input : corpus("bmp")) {
        DecodedBitmap picture;
        std::string error;
        if (decodeBmp(input.data(), input.size(), picture, error)) {
            EXPECT_LE(picture.pixels.size(), input.size());
        }
    }
    for (const auto& input : corpus("script")) {
        InputScript script;
        std::string error;
        const std::string text(input.begin(), input.end());
        if (!parseScript(text, "corpus", script, error)) {
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
}
