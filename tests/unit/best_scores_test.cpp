#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/best_scores.h"
#include "app/scene.h"
#include "scenes/select_scene.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

Bytes storedWith(int stage, uint32_t score) {
    uint32_t scores[BestScoreCount] = {};
    scores[stage] = score;
    return encodeBestScores(scores);
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs each test in a fresh directory of its own, with a select scene to hold the table.
struct BestScoreFile : ::testing::Test {
    void SetUp() override {
        previous = std::filesystem::current_path();
        directory = std::filesystem::temp_directory_path() /
                    ("rings-pref-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        std::filesystem::current_path(directory);
        selectScene = &scene;
    }
    void TearDown() override {
        selectScene = nullptr;
        std::filesystem::current_path(previous);
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(directory);
    }
    std::filesystem::path previous, directory;
    SelectScene scene;
};

} // namespace

TEST(BestScoreFormat, LineFeedsAreStoredAsPairsAndEverythingElseUnchanged) {
    struct Case {
        uint32_t score;
        Bytes firstBytes;
        size_t fileSize;
    };
    const Case cases[] = {
        {10, {0x0D, 0x0A, 0x00, 0x00, 0x00}, 81},
        {2573, {0x0D, 0x0D, 0x0A, 0x00, 0x00}, 81},
        {13, {0x0D, 0x00, 0x00, 0x00}, 80},
        {0x0A0A0A0A, {0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A}, 84},
    };
    for (const Case& c : cases) {
        const Bytes stored = storedWith(0, c.score);
        EXPECT_EQ(stored.size(), c.fileSize) << c.score;
        EXPECT_TRUE(std::equal(c.firstBytes.begin(), c.firstBytes.end(), stored.begin()))
            << c.score;
        uint32_t back[BestScoreCount] = {};
        ASSERT_TRUE(decodeBestScores(stored.data(), stored.size(), back));
        EXPECT_EQ(back[0], c.score);
    }
}

TEST(BestScoreFormat, EveryByteValueRoundTrips) {
    uint32_t scores[BestScoreCount];
    for (uint32_t seed = 0; seed < 64; ++seed) {
        for (int s = 0; s < BestScoreCount; ++s) {
            scores[s] = (seed * 2654435761u) ^ (static_cast<uint32_t>(s) * 0x0A0D0A0Du);
        }
        scores[seed % BestScoreCount] = 4294967295u;
        const Bytes stored = encodeBestScores(scores);
        uint32_t back[BestScoreCount] = {};
        ASSERT_TRUE(decodeBestScores(stored.data(), stored.size(), back));
        EXPECT_TRUE(std::equal(std::begin(scores), std::end(scores), std::begin(back)));
    }
}

TEST(BestScoreFormat, ShortInputChangesNothingAndTailIsIgnored) {
    uint32_t back[BestScoreCount] = {7, 7};
    Bytes short79(79, 0x01);
    EXPECT_FALSE(decodeBestScores(short79.data(), short79.size(), back));
    EXPECT_EQ(back[0], 7u);

    // 80 stored bytes that hold one pair give only 79 logical ones.
    Bytes withPair(80, 0);
    withPair[0] = 0x0D;
    withPair[1] = 0x0A;
    EXPECT_FALSE(decodeBestScores(withPair.data(), withPair.size(), back));

    // A lone CR is a byte of its own; bytes after the 80th logical one are ignored.
    Bytes longer(90, 0x00);
    longer[0] = 0x0D;
    longer[80] = 0x0A;
    ASSERT_TRUE(decodeBestScores(longer.data(), longer.size(), back));
    EXPECT_EQ(back[0], 13u);
    EXPECT_EQ(back[19], 0u);
}

TEST_F(BestScoreFile, MissingFileLeavesZerosAndExitWritesAFullTable) {
    loadBestScores(selectScene->bestScores);
    EXPECT_EQ(scene.bestScore(0), 0u);
    saveBestScores(selectScene->bestScores);
    EXPECT_EQ(readFile("pref.dat"), Bytes(80, 0));
}

TEST_F(BestScoreFile, LoadsWhatWasSavedAndOverwritesLongOrShortFiles) {
    scene.setBestScore(0, 10);
    scene.setBestScore(19, 4294967295u);
    saveBestScores(selectScene->bestScores);
    EXPECT_EQ(readFile("pref.dat").size(), 81u);

    SelectScene fresh;
    selectScene = &fresh;
    loadBestScores(selectScene->bestScores);
    EXPECT_EQ(fresh.bestScore(0), 10u);
    EXPECT_EQ(fresh.bestScore(19), 4294967295u);

    for (const Bytes& damaged : {Bytes(79, 0x05), Bytes(200, 0x05)}) {
        writeFile("pref.dat", damaged);
        SelectScene again;
        selectScene = &again;
        loadBestScores(selectScene->bestScores);
        EXPECT_EQ(again.bestScore(0), damaged.size() == 79 ? 0u : 0x05050505u);
        saveBestScores(selectScene->bestScores);
        EXPECT_EQ(readFile("pref.dat").size(), 80u);
    }
}

TEST_F(BestScoreFile, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const Bytes old = storedWith(3, 1234);
    writeFile("pref.dat", old);
    scene.setBestScore(3, 99999);
    if (::geteuid() != 0) {
        // A read-only directory refuses the temporary file.
        std::filesystem::permissions(directory, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_exec);
        saveBestScores(selectScene->bestScores);
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
        EXPECT_EQ(readFile("pref.dat"), old);
    }
    // A directory where the file should be cannot be replaced.
    std::filesystem::remove("pref.dat");
    std::filesystem::create_directory("pref.dat");
    EXPECT_FALSE(writeFileAtomically("pref.dat", old));
    EXPECT_TRUE(std::filesystem::is_directory("pref.dat"));
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        EXPECT_EQ(entry.path().filename(), "pref.dat");
    }
}

TEST_F(BestScoreFile, ASaveClearsTemporaryFilesThatAKilledSaveLeftBehind) {
    writeFile(".pref.dat.Ab12Cd", Bytes(40, 1));
    writeFile(".pref.dat.keep", Bytes(3, 1)); // not one of ours
    saveBestScores(selectScene->bestScores);
    EXPECT_FALSE(fs::exists(".pref.dat.Ab12Cd"));
    EXPECT_TRUE(fs::exists(".pref.dat.keep"));
    EXPECT_EQ(readFile("pref.dat"), Bytes(80, 0));
}
