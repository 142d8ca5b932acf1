// Every file of the fuzzers' seed corpus, crashes found by fuzzing included, replayed through the
// same readers in the normal (and sanitized) test suite, and the pictures the build draws with
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/best_scores.h"
#include "app/script.h"
#include "platform/core/bmp_reader.h"
#include "platform/sound/wav_reader.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of a folder by name; a folder that is missing or empty fails the test.
std::vector<fs::path> filesIn(const fs::path& directory) {
    std::vector<fs::path> files;
    if (fs::is_directory(directory)) {
        for (const auto& entry : fs::directory_iterator(directory)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty()) << directory << " is missing or empty, so nothing of it is checked";
    return files;
}

void replayBestScores(const Bytes& input) {
    uint32_t scores[BestScoreCount] = {};
    decodeBestScores(input.data(), input.size(), scores);
}

// Read, with one pixel per width x height and never more than the file's bytes, or refused.
bool replayBmp(const Bytes& input) {
    DecodedBitmap picture;
    std::string error;
    if (!decodeBmp(input.data(), input.size(), picture, error)) {
        EXPECT_FALSE(error.empty());
        return false;
    }
    EXPECT_EQ(picture.pixels.size(),
              static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    EXPECT_LE(picture.pixels.size(), input.size());
    return true;
}

void replayScript(const Bytes& input) {
    InputScript script;
    std::string error;
    const std::string text(input.begin(), input.end());
    if (!parseScript(text, "corpus", script, error)) {
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// Read, with never more samples than the file holds bytes for, or refused in one line.
void replayWav(const Bytes& input) {
    std::vector<int16_t> samples;
    std::string error;
    if (decodeWav(input.data(), input.size(), samples, error)) {
        EXPECT_LE(samples.size() * 2, input.size());
    } else {
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

struct Target {
    const char* name; // fuzz/fuzz_NAME.cpp, seeded from fuzz/corpus/NAME/
    void (*replay)(const Bytes&);
};

const Target targets[] = {
    {"best_scores", replayBestScores},
    {"bmp", [](const Bytes& input) { replayBmp(input); }},
    {"script", replayScript},
    {"wav", replayWav},
};

} // namespace

TEST(FuzzCorpus, EveryInputIsReadOrRefusedCleanly) {
    for (const Target& target : targets) {
        for (const fs::path& file :
             filesIn(fs::path(RINGS_SOURCE_DIR) / "fuzz" / "corpus" / target.name)) {
            SCOPED_TRACE(file.string());
            target.replay(readFile(file));
        }
    }
}

// A fuzz target whose seeds the suite does not replay would find faults no test keeps.
TEST(FuzzCorpus, EveryTargetHasItsSeedsReplayed) {
    std::set<std::string> programs;
    for (const auto& entry : fs::directory_iterator(fs::path(RINGS_SOURCE_DIR) / "fuzz")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("fuzz_") && name.ends_with(".cpp")) {
            programs.insert(name.substr(5, name.size() - 9));
        }
    }
    std::set<std::string> replayed;
    for (const Target& target : targets) {
        replayed.insert(target.name);
    }
    EXPECT_EQ(programs, replayed);
}

// The bitmap seeds: every picture the build draws is read, and the hand-made ones are read or
// refused as their damage says.
TEST(FuzzCorpus, TheDrawnPicturesAreReadAndTheDamagedOnesRefused) {
    for (const fs::path& file : filesIn(fs::path(RINGS_RUN_DIR) / "bmp")) {
        if (file.extension() == ".bmp") {
            EXPECT_TRUE(replayBmp(readFile(file))) << file;
        }
    }
    struct Seed {
        const char* file;
        bool read;
    };
    const Seed seeds[] = {
        {"tiny-24bit.bmp", true},
        {"tiny-top-down.bmp", true},
        {"tiny-8bit.bmp", true},
        {"pixels-cut-short.bmp", false},
        {"side-at-the-limit.bmp", false}, // 16384 x 16384 declared, 16 bytes of pixels
        {"header-size-absurd.bmp", false},
        {"palette-past-the-end.bmp", false},
        {"masks-past-the-end.bmp", false},
        {"run-length-coded.bmp", false},
        {"pixel-offset-past-the-end.bmp", false},
        {"not-a-bitmap.bmp", false},
    };
    const fs::path corpus = fs::path(RINGS_SOURCE_DIR) / "fuzz" / "corpus" / "bmp";
    for (const Seed& seed : seeds) {
        ASSERT_TRUE(fs::is_regular_file(corpus / seed.file)) << seed.file;
        EXPECT_EQ(replayBmp(readFile(corpus / seed.file)), seed.read) << seed.file;
    }
}
