// What the game scene puts on the screen, and in which order.
#include <cstring>
#include <string>
#include <vector>

#include "game_test_support.h"

namespace {

// Reads one pixel of the back buffer. The pitch counts pixels per row here, and nothing checks the
// range, so x and y must lie inside the buffer.
uint16_t at(int x, int y) {
    const PixelView view = backBufferView();
    return view.pixels[y * view.pitch + x];
}

class GameDrawTest : public GameDrawingTest {
  protected:
    void SetUp() override {
        GameDrawingTest::SetUp();
        begin(EmptyStage); // no bitmap files here: every surface starts null
        // On black, a non-zero pixel can only come from a sprite, so the tests can compare whole
        // sets of lit pixels. That is why the solid test surfaces use non-zero colours.
        game.backSurface = blackBackground();
    }
    // A digit strip whose glyph d is painted d + 1.
    static Surface digitStrip() {
        Surface strip = createSurface(160, 16);
        std::vector<uint16_t> pixels(160 * 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 160; ++x) {
                // Columns 0 to 15 get 1 and columns 144 to 159 get 10. The added 1 keeps the glyph
                // for 0 apart from the black background.
                pixels[static_cast<size_t>(y * 160 + x)] = static_cast<uint16_t>(x / 16 + 1);
            }
        }
        fillSurfacePixels(strip, pixels.data());
        return strip;
    }
};

// The ship is drawn on even timer values and hidden on odd ones, so 0, the normal state, must
// count as even. Its position is its centre: 300 - 24 = 276 and 200 - 17 = 183 give the corner.
TEST_F(GameDrawTest, TheShipBlinksWhileInvulnerable) {
    game.playerSurface = solidSurface(48, 34, 0x0F0F);
    game.state = Play;
    game.playerX = 300;
    game.playerY = 200;
    for (int16_t timer : {89, 88, 1, 0}) {
        game.invincibleTimer = timer;
        game.draw();
        if (timer % 2 == 0) {
            EXPECT_EQ(litPixels(), box(276, 183, 48, 34)) << timer;
        } else {
            EXPECT_TRUE(litPixels().empty()) << timer;
        }
    }
}

TEST_F(GameDrawTest, SpareShipsShowLeftToRightAlongTheTop) {
    game.lifeSurface = solidSurface(8, 8, 0x0F0F);
    game.state = Over; // no ship in the way
    struct {
        // The row shows the ships in reserve, one fewer than lives, and 0 lives must not turn into
        // a negative count.
        int16_t lives;
        std::set<Pixel> lit;
    } cases[] = {{3, box(0, 0, 8, 8)}, {2, box(0, 0, 8, 8)}, {1, {}}, {0, {}}};
    // Three lives mean two icons. The second one starts at x = 16, so the 8-pixel icons stand 16
    // pixels apart.
    for (const auto& p : box(16, 0, 8, 8)) {
        cases[0].lit.insert(p);
    }
    for (const auto& c : cases) {
        game.lives = c.lives;
        game.draw();
        EXPECT_EQ(litPixels(), c.lit) << c.lives;
    }
}

// The top edge of a banner is at 10 * timer - 80: 28 gives 200, 29 gives 210 and 55 gives 470. In
// Ready the picture changes from readySurface to goSurface between timer 28 and 29, without a
// break in the fall.
TEST_F(GameDrawTest, BannersFallTenPixelsAFrame) {
    game.readySurface = solidSurface(4, 4, 1);
    game.goSurface = solidSurface(4, 4, 2);
    game.clearSurface = solidSurface(4, 4, 3);
    game.overSurface = solidSurface(4, 4, 4);
    struct {
        int16_t state;
        int16_t timer;
        int y;
        uint16_t colour;
    } const cases[] = {
        {Ready, 28, 200, 1}, {Ready, 29, 210, 2}, {Clear, 10, 20, 3}, {Over, 55, 470, 4}};
    for (const auto& c : cases) {
        game.state = c.state;
        game.stateTimer = c.timer;
        game.draw();
        EXPECT_EQ(litPixels(), box(120, c.y, 4, 4)) << c.state << " " << c.timer;
        EXPECT_EQ(at(120, c.y), c.colour);
    }
    game.state = Ready;
    // 10 * 7 - 80 = -10, so the four rows of the banner end above row 0 and nothing may be drawn.
    game.stateTimer = 7; // still above the top edge
    game.draw();
    EXPECT_TRUE(litPixels().empty());
}

// Each piece has travelled debris * stateTimer / 56 from the ship. Integer division drops the
// fraction toward zero, so a shift or a floor in its place would move pieces with negative offsets
// by a pixel.
TEST_F(GameDrawTest, DebrisFliesOutInStraightLinesTruncatedTowardZero) {
    game.crashSurface = dot();
    game.playerSurface = solidSurface(48, 34, 0x0F0F); // not drawn during the crash
    game.state = Crash;
    game.stateTimer = 28;
    game.playerX = 300;
    game.playerY = 200;
    for (int i = 0; i < DebrisPieces; ++i) {
        game.debrisX[i] = 0;
        game.debrisY[i] = 0;
    }
    game.debrisX[0] = -150;
    game.debrisY[0] = -1; // -28 / 56 is 0, not -1
    game.debrisX[1] = 150;
    game.debrisY[1] = 113; // 113 * 28 / 56 = 56
    game.draw();
    // Every lit pixel lies 3 right of and 3 below the computed spot: 300 - 75 + 3 = 228, 300 + 75
    // + 3 = 378 and 200 + 56 + 3 = 259. The pieces left at offset 0 all fall on (303, 203), so the
    // set holds three pixels.
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{228, 203}, {303, 203}, {378, 259}}));
}

// Tells which pairs have a bitmap of their own; the others share ring61. That makes 3 * 4 + 2 * 3
// = 18 own pictures, and with the shared one the 19 files of the load order.
bool hasOwnPicture(int type, int size) {
    switch (type) {
    case 0:
    case 2:
    case 3:
        return size >= 2;
    case 1:
    case 4:
        return size >= 3;
    default:
        return false;
    }
}

TEST_F(GameDrawTest, EveryTypeAndSizeIsDrawnWithItsPictureAtItsSquare) {
    const char* const expectedFiles[RingSurfaceCount] = {
        "bmp/ring12.bmp", "bmp/ring13.bmp", "bmp/ring14.bmp", "bmp/ring15.bmp", "bmp/ring23.bmp",
        "bmp/ring24.bmp", "bmp/ring25.bmp", "bmp/ring32.bmp", "bmp/ring33.bmp", "bmp/ring34.bmp",
        "bmp/ring35.bmp", "bmp/ring42.bmp", "bmp/ring43.bmp", "bmp/ring44.bmp", "bmp/ring45.bmp",
        "bmp/ring53.bmp", "bmp/ring54.bmp", "bmp/ring55.bmp", "bmp/ring61.bmp"};
    for (int i = 0; i < RingSurfaceCount; ++i) {
        EXPECT_STREQ(ringBitmapFiles[i], expectedFiles[i]) << "load order " << i;
        // The colour encodes the index, so one pixel read back tells which surface was drawn.
        game.ringSurfaces[i] = solidSurface(1, 1, static_cast<uint16_t>(100 + i));
    }
    game.state = Over;
    constexpr int Radius[6] = {0, 3, 16, 32, 64, 128}; // by size, from the rules
    for (int16_t type = 0; type <= 5; ++type) {
        for (int16_t size = 1; size <= 5; ++size) {
            SCOPED_TRACE(testing::Message() << "type " << type << " size " << size);
            game.resetRings();
            spawnAt(320, 240, 0, 0, size, type);
            game.draw();
            const std::string file =
                hasOwnPicture(type, size)
                    ? "bmp/ring" + std::to_string(type + 1) + std::to_string(size) + ".bmp"
                    : "bmp/ring61.bmp";
            // A ring's position is its centre, so its picture starts one radius up and left: size
            // 3 starts at (288, 208).
            const int r = Radius[size];
            const uint16_t colour = at(320 - r, 240 - r);
            // These two stop the test before the colour is used as an index into ringBitmapFiles.
            ASSERT_GE(colour, 100);
            ASSERT_LT(colour, 100 + RingSurfaceCount);
            EXPECT_EQ(ringBitmapFiles[colour - 100], file);
            EXPECT_EQ(litPixels().size(), 1u);
        }
    }
}

// All four sprites are one pixel at (0, 0). The test takes the top layer away step by step, and
// each time the next colour must appear: 4, 3, 2, 1.
TEST_F(GameDrawTest, LayersGoShipShotsRingsLivesWithSlotZeroOnTop) {
    game.playerSurface = solidSurface(1, 1, 1);
    game.shotSurface = solidSurface(1, 1, 2);
    game.ringSurfaces[ringSprite[3][1]] = solidSurface(1, 1, 3); // the size-1 picture
    game.lifeSurface = solidSurface(1, 1, 4);
    game.state = Play;
    game.invincibleTimer = 0;
    game.playerX = 24; // the ship's corner at (0, 0)
    game.playerY = 17;
    // A shot is drawn 4 left of and 3 above its position, which puts this one at (0, 0). The ring
    // below gets there from (3, 3) with its radius of 3.
    game.shotX[0] = 4;
    game.shotY[0] = 3;
    game.shotCount = 1;
    spawnAt(3, 3, 0, 0, 1, 3);
    game.lives = 2;
    game.draw();
    EXPECT_EQ(at(0, 0), 4);
    game.lives = 1;
    game.draw();
    EXPECT_EQ(at(0, 0), 3);
    game.resetRings();
    game.draw();
    EXPECT_EQ(at(0, 0), 2);
    game.resetShots();
    game.draw();
    EXPECT_EQ(at(0, 0), 1);

    // Two rings on one spot: the lower slot is drawn last.
    game.ringSurfaces[0] = solidSurface(1, 1, 5); // type 0 size 2
    game.ringSurfaces[7] = solidSurface(1, 1, 6); // type 2 size 2
    // Setting the cursor picks the slot: the first ring goes to slot 1, the second to slot 0. Both
    // have radius 16, so both start at 200 - 16 = 184.
    game.ringCursor = 1;
    spawnAt(200, 200, 0, 0, 2, 0);
    game.ringCursor = 0;
    spawnAt(200, 200, 0, 0, 2, 2);
    game.draw();
    EXPECT_EQ(at(184, 184), 6);
}

// Numbers are right-aligned in steps of 16 pixels, and a glyph shows as its digit plus 1. A place
// that reads 0 therefore has no digit at all, not the digit 0.
TEST_F(GameDrawTest, ScoreTimeAndComboNumbers) {
    game.digitSurface = digitStrip();
    game.secSurface = solidSurface(2, 2, 50);
    game.comboSurface = solidSurface(2, 2, 60);
    game.state = Over;
    game.shownScore = 123;
    game.score = 999; // the shown score, not the score
    game.stageFrame = 59;
    game.combo = 0;
    game.draw();
    EXPECT_EQ(at(616, 0), 3 + 1);
    EXPECT_EQ(at(600, 0), 2 + 1);
    EXPECT_EQ(at(584, 0), 1 + 1);
    EXPECT_EQ(at(568, 0), 0) << "no leading zeros";
    EXPECT_EQ(at(582, 24), 50);
    EXPECT_EQ(at(566, 24), 1 + 1) << "59 frames show 1";
    EXPECT_EQ(at(550, 24), 0);
    EXPECT_EQ(at(576, 48), 0) << "no combo label at 0";
    EXPECT_EQ(at(560, 48), 0);

    game.combo = 12;
    game.shownScore = 0;
    // 29 / 30 is 0, and a value of 0 still shows a single digit 0 for both time and score.
    game.stageFrame = 29;
    game.draw();
    EXPECT_EQ(at(616, 0), 0 + 1);
    EXPECT_EQ(at(600, 0), 0);
    EXPECT_EQ(at(566, 24), 0 + 1);
    EXPECT_EQ(at(576, 48), 60);
    EXPECT_EQ(at(560, 48), 2 + 1);
    EXPECT_EQ(at(544, 48), 1 + 1);
}

} // namespace
