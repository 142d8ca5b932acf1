/*
 * Pins the exact text traceLine gives for the title, select, game and result scenes, for null and
 * for a bare Scene, and checks that TraceWriter puts the same lines in a file. The tests set scene
 * fields directly and run no frames, so each expected line follows from those fields, the frame
 * number passed in and the global randomState. A key added, renamed or moved in a trace line means
 * changing the strings here, and for the game line the worked-out length too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/random.h"
#include "app/scene.h"
#include "app/trace.h"
#include "game/game_scene.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"
#include "scenes_test_support.h"

namespace {

// The scene globals and the generator point at the test's own objects, then go back.
class TraceTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The tests assign the global randomState, so the value found here is put back in
        // TearDown; otherwise one test's number would leak into the next.
        savedRandomState = randomState;
        titleScene = &title;
        selectScene = &select;
        gameScene = game.get();
        resultScene = &result;
    }
    void TearDown() override {
        randomState = savedRandomState;
        SceneTest::TearDown();
    }

    TitleScene title{};
    SelectScene select;
    std::unique_ptr<GameScene> game = std::make_unique<GameScene>(); // value-initialised: zeros
    ResultScene result{};

  private:
    uint32_t savedRandomState = 0;
};

TEST_F(TraceTest, TitleLine) {
    // The largest uint32: printed through a signed 32-bit type it would come out as -1.
    randomState = 4294967295u;
    title.phase = 5;
    title.phaseFrame = 29;
    std::string order;
    // Stores the points in descending order, so that a writer printing the index instead of the
    // stored value fails. The expected list grows in the same loop and so follows
    // TitleWordPointCount.
    for (int i = 0; i < TitleWordPointCount; ++i) {
        title.order[i] = static_cast<int16_t>(TitleWordPointCount - 1 - i);
        order += (i == 0 ? "" : ",") + std::to_string(TitleWordPointCount - 1 - i);
    }
    EXPECT_EQ(traceLine(0, &title), "{\"frame\":0,\"scene\":\"title\",\"rng\":4294967295,"
                                    "\"phase\":5,\"phaseFrame\":29,\"order\":[" +
                                        order + "]}");
}

struct SelectCase {
    const char* name;
    uint64_t frame;
    uint32_t rng;
    int16_t cursor;
    int16_t highlightX;
    int16_t highlightY;
    int16_t highlightVX;
    int16_t highlightVY;
    int16_t orbitPhase;
    // The {} of the first case zeroes the whole table. The expected lines spell out twenty
    // entries, so a different StageCount means editing both.
    uint32_t bestScores[StageCount];
    const char* line;
};

// The second case holds the largest uint64 as frame, the largest uint32 as last score and a
// negative speed, so a narrowed type or a lost sign shows in the text.
const SelectCase selectCases[] = {
    {"at rest on stage 0 with no scores, early on",
     3,
     1594990229u,
     0,
     0,
     80,
     0,
     0,
     1,
     {},
     "{\"frame\":3,\"scene\":\"select\",\"rng\":1594990229,\"cursor\":0,"
     "\"highlightX\":0,\"highlightY\":80,\"highlightVX\":0,\"highlightVY\":0,"
     "\"orbitPhase\":1,\"bestScores\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}"},
    {"gliding, every score set, the largest frame",
     18446744073709551615u,
     7,
     19,
     512,
     380,
     -14,
     6,
     29,
     {0,     1000,  2000,  3000,  4000,  5000,  6000,  7000,  8000,  9000,
      10000, 11000, 12000, 13000, 14000, 15000, 16000, 17000, 18000, 4294967295u},
     "{\"frame\":18446744073709551615,\"scene\":\"select\",\"rng\":7,\"cursor\":19,"
     "\"highlightX\":512,\"highlightY\":380,\"highlightVX\":-14,\"highlightVY\":6,"
     "\"orbitPhase\":29,\"bestScores\":[0,1000,2000,3000,4000,5000,6000,7000,8000,"
     "9000,10000,11000,12000,13000,14000,15000,16000,17000,18000,4294967295]}"},
};

// Each case sets every field that its line prints, so nothing carries over from the case before.
TEST_F(TraceTest, SelectLines) {
    for (const SelectCase& c : selectCases) {
        SCOPED_TRACE(c.name);
        randomState = c.rng;
        select.cursor = c.cursor;
        select.highlightX = c.highlightX;
        select.highlightY = c.highlightY;
        select.highlightVX = c.highlightVX;
        select.highlightVY = c.highlightVY;
        select.orbitPhase = c.orbitPhase;
        for (int s = 0; s < StageCount; ++s) {
            select.bestScores[s] = c.bestScores[s];
        }
        EXPECT_EQ(traceLine(c.frame, &select), c.line);
    }
}

TEST_F(TraceTest, GameLineListsLiveShotsAndRingsInSlotOrder) {
    GameScene& g = *game;
    randomState = 123456789u;
    g.stage = 19;
    g.state = Crash;
    g.stateTimer = 12;
    // Both scores lie above 2147483647 and would print as negative if taken as signed. They differ
    // by one, so that swapping the two keys shows as well.
    g.score = 4000000000u;
    g.shownScore = 3999999999u;
    g.combo = 3;
    g.maxCombo = 17;
    g.comboTimer = 99;
    g.stageFrame = 100000;
    g.spawnDone = 1;
    g.lives = 2;
    g.playerX = 620;
    g.playerY = 20;
    g.invincibleTimer = 90;
    g.fireCooldown = 4;
    for (int slot = 0; slot < ShotSlots; ++slot) {
        g.shotX[slot] = FreeShot;
        g.shotY[slot] = 77; // stale values of free slots must not show
    }
    // Slot 7 is filled before slot 2, yet the line must list 2 first: the order is that of the
    // slots, not of the writes.
    g.shotX[7] = 300;
    g.shotY[7] = 240;
    g.shotX[2] = 0; // x 0 is live; only -1 is free
    g.shotY[2] = -5;
    g.shotCount = 2;
    for (int slot = 0; slot < RingSlots; ++slot) {
        g.ringSize[slot] = FreeRing;
        g.ringX[slot] = 11;
    }
    // Takes the values in the order a ring's entry prints them after its slot number: x, y, vx,
    // vy, size, type.
    auto put = [&](int slot, int16_t x, int16_t y, int16_t vx, int16_t vy, int16_t size,
                   int16_t type) {
        g.ringX[slot] = x;
        g.ringY[slot] = y;
        g.ringVX[slot] = vx;
        g.ringVY[slot] = vy;
        g.ringSize[slot] = size;
        g.ringType[slot] = type;
    };
    put(199, 700, -40, -3, 2, 5, 4);
    // Spark appears as the number 5 in the expected entry, whereas the state above appears by
    // name.
    put(0, 320, 240, 1, -1, 1, Spark);
    g.ringCount = 2;
    g.targetCount = 1;
    EXPECT_EQ(traceLine(41, game.get()),
              "{\"frame\":41,\"scene\":\"game\",\"rng\":123456789,\"stage\":19,\"state\":\"Crash\","
              "\"stateTimer\":12,\"score\":4000000000,\"shownScore\":3999999999,\"combo\":3,"
              "\"maxCombo\":17,\"comboTimer\":99,\"stageFrame\":100000,\"spawnDone\":1,"
              "\"lives\":2,\"playerX\":620,\"playerY\":20,\"invincibleTimer\":90,"
              "\"fireCooldown\":4,\"shotCount\":2,\"ringCount\":2,\"targetCount\":1,"
              "\"shots\":[[2,0,-5],[7,300,240]],"
              "\"rings\":[[0,320,240,1,-1,1,5],[199,700,-40,-3,2,5,4]]}");
}

// The longest line there is: every slot live and every field at its widest. Worked out by
// hand: frame, scene and rng 61 characters; the 18 fields 349 (int16 -32768, uint32 4294967295,
// spawnDone int32 -2147483648, the state a number); the shots 380 (10 + 10 * 17 + 10 * 18 + 19
// commas + 1); the rings 9500 (10 + 10 * 45 + 90 * 46 + 100 * 47 + 199 commas + 1); and "}".
TEST_F(TraceTest, TheWidestGameLineFitsItsBuffer) {
    GameScene& g = *game;
    // Six characters, the most an int16 can take; 32767 needs only five.
    constexpr int16_t Low = -32768;
    randomState = 4294967295u;
    for (int16_t* field : {&g.stage, &g.state, &g.stateTimer, &g.combo, &g.maxCombo, &g.comboTimer,
                           &g.lives, &g.playerX, &g.playerY, &g.invincibleTimer, &g.fireCooldown,
                           &g.shotCount, &g.ringCount, &g.targetCount}) {
        *field = Low;
    }
    g.score = g.shownScore = g.stageFrame = 4294967295u;
    g.spawnDone = INT32_MIN;
    // -32768 is not the free mark -1, so every shot slot counts as live and is listed.
    for (int slot = 0; slot < ShotSlots; ++slot) {
        g.shotX[slot] = g.shotY[slot] = Low;
    }
    for (int slot = 0; slot < RingSlots; ++slot) {
        g.ringX[slot] = g.ringY[slot] = g.ringVX[slot] = g.ringVY[slot] = g.ringSize[slot] =
            g.ringType[slot] = Low;
    }
    const std::string line = traceLine(18446744073709551615u, game.get());
    // The sum of the parts above: 61 + 349 + 380 + 9500 + 1 = 10291. One ring entry with a
    // one-digit slot is 2 brackets, 1 digit and 6 times 7 for a comma and a number, 45 in all.
    EXPECT_EQ(line.size(), 10291u);
    // 61 characters up to the end of rng, plus 8 for the next key with its comma and quotes.
    EXPECT_EQ(line.substr(0, 69), "{\"frame\":18446744073709551615,\"scene\":\"game\",\"rng\":"
                                  "4294967295,\"stage\"");
    EXPECT_EQ(line.substr(line.size() - 50), ",[199,-32768,-32768,-32768,-32768,-32768,-32768]]}");
    // The promise this test guards: a field that lengthens the line must stay within
    // maxTraceLineLength.
    EXPECT_LE(line.size(), maxTraceLineLength());
}

TEST_F(TraceTest, GameStateNamesAndEmptyTables) {
    GameScene& g = *game;
    // Shots must be freed by hand, since the fixture's zeroed game has x 0 in each slot, and that
    // is live. The zeroed rings need nothing: they already read as free, hence the empty list
    // below.
    for (int slot = 0; slot < ShotSlots; ++slot) {
        g.shotX[slot] = FreeShot;
    }
    // Indexed by the state's value, so the names must stand in the enum's order, from Ready at 0
    // to Clear at 4.
    const char* names[] = {"Ready", "Play", "Crash", "Over", "Clear"};
    for (int16_t state = Ready; state <= Clear; ++state) {
        g.state = state;
        const std::string line = traceLine(0, game.get());
        EXPECT_NE(line.find(std::string(",\"state\":\"") + names[state] + "\","), std::string::npos)
            << line;
        EXPECT_NE(line.find(",\"shots\":[],\"rings\":[]}"), std::string::npos) << line;
    }
}

TEST_F(TraceTest, ResultLine) {
    randomState = 0;
    result.stage = 4;
    const uint32_t finals[ResultRowCount] = {12, 33, 150000, 8640, 300000, 458640};
    // Differs from the final values in the last two rows, so a line that mixed up the two lists
    // would fail.
    const uint32_t shown[ResultRowCount] = {12, 33, 150000, 8640, 1, 0};
    for (int row = 0; row < ResultRowCount; ++row) {
        result.finalValues[row] = finals[row];
        result.shownValues[row] = shown[row];
    }
    result.shownBest = 450000;
    result.step = 4;
    result.orbitPhase = 17;
    result.newBest = 1;
    EXPECT_EQ(traceLine(1000, &result),
              "{\"frame\":1000,\"scene\":\"result\",\"rng\":0,\"stage\":4,\"step\":4,"
              "\"finalValues\":[12,33,150000,8640,300000,458640],"
              "\"shownValues\":[12,33,150000,8640,1,0],\"shownBest\":450000,\"newBest\":1,"
              "\"orbitPhase\":17}");
}

TEST_F(TraceTest, SceneWithNoTraceNameIsNull) {
    randomState = 5;
    EXPECT_EQ(traceLine(2, nullptr), "{\"frame\":2,\"scene\":null,\"rng\":5}");
    // A scene that names itself nothing writes no keys of its own either.
    Scene other;
    EXPECT_EQ(traceLine(2, &other), "{\"frame\":2,\"scene\":null,\"rng\":5}");
}

// Builds the expected text from traceLine itself while the writer runs on the same unchanged
// scene, so this checks only the writer: order, newlines and nothing lost between buffer and file.
TEST_F(TraceTest, WriterPutsOneLinePerFrameInTheFile) {
    const std::string path = ::testing::TempDir() + "trace_test.jsonl";
    randomState = 9;
    select.orbitPhase = 3;
    std::string expected;
    {
        TraceWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path, error)) << error;
        // Enough frames to pass the buffer's write-out point several times.
        for (uint64_t frame = 0; frame < 3000; ++frame) {
            writer.writeFrame(frame, &select);
            expected += traceLine(frame, &select) + "\n";
        }
        // Must come before the file is read back, or lines still in the buffer could be missing
        // from it.
        writer.close();
    }
    std::string text;
    // Binary mode, so that the bytes are compared as written, with no newline translation on
    // Windows.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    std::remove(path.c_str());
    EXPECT_EQ(text, expected);

    TraceWriter writer;
    std::string error;
    // The directory does not exist, so open must return false and leave its message in error.
    EXPECT_FALSE(writer.open(::testing::TempDir() + "no_such_dir/t.jsonl", error));
    // With a start position of 0, rfind can match only at the very beginning, so this tests a
    // prefix. What follows it holds the path, which varies with the temporary directory.
    EXPECT_EQ(error.rfind("rings: --trace: cannot write '", 0), 0u) << error;
}

} // namespace
