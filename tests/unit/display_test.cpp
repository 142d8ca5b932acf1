/*
 * Draws sprites, cells and numbers on a 640 x 480 screen of a headless backend and checks the
 * pixels that arrive, the count of live surfaces and the loading of bitmaps. The fixture paints
 * the screen 0xFFFF before each test; at() reads one pixel back and countDrawn() counts those that
 * differ, so a test can show both where something landed and that nothing else changed. The
 * display and the data root belong to the whole process, so a test that sets the root puts it
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/data_root.h"
#include "platform/core/display.h"
#include "platform/core/headless_backend.h"

namespace {

// A surface whose every pixel names its own column and row, never 0.
Surface numberedSurface(int width, int height) {
    Surface surface = createSurface(width, height);
    std::vector<uint16_t> pixels(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Column 31 of row 31 holds 1 + 31 + 31000 = 31032. Values stay distinct and fit 16
            // bits up to 1000 columns and 65 rows.
            pixels[static_cast<size_t>(y * width + x)] = static_cast<uint16_t>(1 + x + 1000 * y);
        }
    }
    fillSurfacePixels(surface, pixels.data());
    return surface;
}

// Steps from row to row by the view's pitch, counted in pixels, rather than by the width. The
// point must lie on the screen.
uint16_t at(int x, int y) {
    const PixelView view = backBufferView();
    return view.pixels[y * view.pitch + x];
}

// The whole screen painted with one value, so drawn pixels stand out.
struct DisplayFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(initDisplay(backend, 640, 480, 16));
        beginFrame();
        std::vector<uint16_t> fill(640 * 480, 0xFFFF);
        background = createSurface(640, 480);
        fillSurfacePixels(background, fill.data());
        drawSprite(0, 0, background, false);
    }
    // Runs also after a test that has already shut the display down, so a second shutdown in a row
    // must do no harm.
    void TearDown() override { shutdownDisplay(); }
    // A pixel drawn as 0xFFFF would count as untouched, so the pictures drawn over the background
    // avoid that value.
    int countDrawn() {
        int n = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                n += at(x, y) != 0xFFFF;
            }
        }
        return n;
    }
    HeadlessBackend backend;
    // Drawn again between steps to wipe the screen. No test releases it: shutdownDisplay takes the
    // surfaces still alive, as the test of the live count checks.
    Surface background = nullptr;
};

} // namespace

TEST_F(DisplayFixture, SpritesAreClippedToTheScreenAtTheirUnclippedPlace) {
    Surface sprite = numberedSurface(32, 32);
    // Sprite columns 0 to 9 fall off the left edge, leaving 32 - 10 = 22, and screen column 21
    // shows sprite column 31. Pushing the sprite to x 0 instead would show column 0 at the edge.
    drawSprite(-10, 5, sprite, true);
    EXPECT_EQ(at(0, 5), 1 + 10); // column 10, row 0
    EXPECT_EQ(at(21, 36), 1 + 31 + 31000);
    EXPECT_EQ(countDrawn(), 22 * 32);

    drawSprite(0, 0, background, false);
    drawSprite(630, 470, sprite, true);
    EXPECT_EQ(at(630, 470), 1);
    EXPECT_EQ(at(639, 479), 1 + 9 + 9000);
    EXPECT_EQ(countDrawn(), 10 * 10);

    drawSprite(0, 0, background, false);
    // Wholly outside on three sides. The sprite at y -32 has its last row at -1, so it misses the
    // screen by a single row.
    drawSprite(700, 100, sprite, true);
    drawSprite(-40, 100, sprite, true);
    drawSprite(100, -32, sprite, true);
    EXPECT_EQ(countDrawn(), 0);
    releaseSurface(sprite);
}

TEST_F(DisplayFixture, ALargeSpriteFillsTheScreenFromItsOffset) {
    std::vector<uint16_t> pixels(700 * 500);
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 700; ++x) {
            // The remainder keeps the largest value at 1 + 699 + 9900 = 10600, inside 16 bits and
            // clear of the background's 0xFFFF.
            pixels[static_cast<size_t>(y * 700 + x)] =
                static_cast<uint16_t>(1 + x + 100 * (y % 100));
        }
    }
    Surface big = createSurface(700, 500);
    fillSurfacePixels(big, pixels.data());
    // The far corner shows sprite column 649 of row 489, whose value is 1 + 649 + 8900 = 9550.
    drawSprite(-10, -10, big, false);
    EXPECT_EQ(at(0, 0), 1 + 10 + 100 * 10);
    EXPECT_EQ(at(639, 479), 1 + 649 + 100 * (489 % 100));
    releaseSurface(big);
}

TEST_F(DisplayFixture, BlackIsTransparentOnlyWhenKeyed) {
    // Only 0 is the key. The others are the smallest steps of blue, green and red in a 5-6-5
    // pixel: nearly black, but still to be drawn.
    std::vector<uint16_t> pixels = {0, 0x0001, 0x0020, 0x0800};
    Surface s = createSurface(4, 1);
    fillSurfacePixels(s, pixels.data());
    drawSprite(10, 10, s, true);
    EXPECT_EQ(at(10, 10), 0xFFFF);
    EXPECT_EQ(at(11, 10), 0x0001);
    EXPECT_EQ(at(13, 10), 0x0800);
    drawSprite(10, 10, s, false);
    EXPECT_EQ(at(10, 10), 0);
    releaseSurface(s);
}

TEST_F(DisplayFixture, NumbersAreRightAlignedLeastSignificantDigitFirst) {
    // Glyph d is filled with the value d + 1.
    std::vector<uint16_t> strip(160 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 160; ++x) {
            strip[static_cast<size_t>(y * 160 + x)] = static_cast<uint16_t>(x / 16 + 1);
        }
    }
    Surface digits = createSurface(160, 16);
    fillSurfacePixels(digits, strip.data());

    struct Case {
        uint32_t value;
        // The right edge given to drawNumber, 632, less 16 for each digit: 123 starts at 632 - 48
        // = 584, and ten digits start at 632 - 160 = 472.
        int leftmost;
        std::vector<int> glyphs; // from the left
    };
    // Zero must still draw one glyph, and the largest 32-bit value must not be taken for a
    // negative number.
    const Case cases[] = {
        {123, 584, {1, 2, 3}},
        {0, 616, {0}},
        {4294967295u, 472, {4, 2, 9, 4, 9, 6, 7, 2, 9, 5}},
    };
    for (const Case& c : cases) {
        drawSprite(0, 0, background, false);
        drawNumber(c.value, 632, 0, digits, 16, 16);
        EXPECT_EQ(countDrawn(), static_cast<int>(c.glyphs.size()) * 256) << c.value;
        for (size_t k = 0; k < c.glyphs.size(); ++k) {
            EXPECT_EQ(at(c.leftmost + static_cast<int>(k) * 16, 5), c.glyphs[k] + 1) << c.value;
        }
        EXPECT_EQ(at(c.leftmost - 1, 5), 0xFFFF);
    }
    releaseSurface(digits);
}

TEST_F(DisplayFixture, MissingBitmapsGiveNullSurfacesThatDrawNothing) {
    // A failed load gives null, and the drawing calls and releaseSurface must all accept it, so
    // callers need no check of their own.
    Surface missing = loadBitmap("no/such/file.bmp");
    EXPECT_EQ(missing, nullptr);
    drawSprite(0, 0, missing, true);
    drawCell(0, 0, missing, CellRect{0, 0, 10, 10}, true);
    drawNumber(5, 100, 0, missing, 10, 20);
    releaseSurface(missing);
    EXPECT_EQ(countDrawn(), 0);
}

TEST_F(DisplayFixture, CellsAreClippedToThePictureAndTheScreen) {
    // One row 1 2 3 4; each case draws a cell of it and reads back five pixels from x.
    Surface s = createSurface(4, 1);
    const std::vector<uint16_t> pixels = {1, 2, 3, 4};
    fillSurfacePixels(s, pixels.data());
    constexpr uint16_t Bg = 0xFFFF;
    struct Case {
        const char* what;
        int x;
        // Left, top, right and bottom, with the last two excluded: {1, 0, 3, 1} is the pixels 2
        // and 3.
        CellRect cell;
        int readFrom;
        std::vector<uint16_t> expected;
    };
    // A part of the cell outside the picture keeps its room on the screen: {-1, 0, 2, 1} drawn at
    // 10 leaves column 10 alone and puts the first pixel at 11.
    const Case cases[] = {
        {"inside", 10, {1, 0, 3, 1}, 10, {2, 3, Bg, Bg, Bg}},
        {"past the picture's right", 10, {2, 0, 6, 1}, 10, {3, 4, Bg, Bg, Bg}},
        {"before the picture's left", 10, {-1, 0, 2, 1}, 10, {Bg, 1, 2, Bg, Bg}},
        {"past the screen's left", -1, {0, 0, 4, 1}, 0, {2, 3, 4, Bg, Bg}},
        {"past the screen's right", 638, {0, 0, 4, 1}, 635, {Bg, Bg, Bg, 1, 2}},
    };
    for (const Case& c : cases) {
        drawSprite(0, 0, background, false);
        drawCell(c.x, 10, s, c.cell, true);
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(at(c.readFrom + static_cast<int>(k), 10), c.expected[k])
                << c.what << " " << k;
        }
        // Counts over the whole screen, so a stray pixel outside the five read back fails too.
        EXPECT_EQ(countDrawn(), static_cast<int>(std::count_if(c.expected.begin(), c.expected.end(),
                                                               [](uint16_t v) { return v != Bg; })))
            << c.what;
    }
    releaseSurface(s);
}

// The fixture's background is the one surface before each step; the count after it is the
// steps' own arithmetic: one for each surface made, one less for each released.
TEST_F(DisplayFixture, TheLiveCountFollowsEverySurfaceMadeAndReleased) {
    setDataRoot(RINGS_RUN_DIR);
    ::testing::internal::CaptureStderr();
    struct Step {
        const char* what;
        Surface (*make)();
        int live; // after making it
    };
    const Step steps[] = {
        {"created", [] { return createSurface(4, 4); }, 2},
        {"loaded", [] { return loadBitmap("bmp/shot.bmp"); }, 2},
        {"loaded again, from the decoded copy", [] { return loadBitmap("bmp/shot.bmp"); }, 2},
        {"a file that is not there", [] { return loadBitmap("bmp/none.bmp"); }, 1},
        {"of no size", [] { return createSurface(0, 4); }, 1},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(liveSurfaceCount(), 1) << step.what;
        Surface surface = step.make();
        EXPECT_EQ(liveSurfaceCount(), step.live) << step.what;
        releaseSurface(surface);
        EXPECT_EQ(liveSurfaceCount(), 1) << step.what << ", released";
        releaseSurface(surface); // twice: nothing more goes
        EXPECT_EQ(liveSurfaceCount(), 1) << step.what << ", released twice";
    }
    ::testing::internal::GetCapturedStderr();
    // Put back here because the fixture does not reset it.
    setDataRoot("");
    // With the background, this makes two surfaces that nobody has released; the shutdown must
    // still bring the count to 0.
    createSurface(2, 2);
    shutdownDisplay();
    EXPECT_EQ(liveSurfaceCount(), 0);
}

// A second game in the process (the page, the tests) hears again about a picture that is
// missing, once.
TEST_F(DisplayFixture, AfterShutdownAMissingPictureIsReportedAgain) {
    const std::string line = "rings: cannot load bmp/none.bmp: no such file\n";
    for (const char* game : {"first game", "second game"}) {
        ::testing::internal::CaptureStderr();
        // Three loads of one missing picture must give a single line; only the shutdown below
        // makes the next failure heard again.
        for (int entry = 0; entry < 3; ++entry) {
            releaseSurface(loadBitmap("bmp/none.bmp"));
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line) << game;
        shutdownDisplay();
        ASSERT_TRUE(initDisplay(backend, 640, 480, 16));
    }
}

// A run that skipped the drawing leaves none skipped for the next game.
TEST_F(DisplayFixture, AfterShutdownTheNextGameDrawsAgain) {
    setDrawingSkipped(true);
    shutdownDisplay();
    ASSERT_TRUE(initDisplay(backend, 640, 480, 16));
    beginFrame();
    // The fixture's background went with the shutdown, so the new game needs a surface of its own.
    Surface white = createSurface(640, 480);
    std::vector<uint16_t> fill(640 * 480, 0xFFFF);
    fillSurfacePixels(white, fill.data());
    drawSprite(0, 0, white, false);
    EXPECT_EQ(at(320, 240), 0xFFFF);
}

TEST_F(DisplayFixture, BitmapsAreReadUnderTheDataRoot) {
    setDataRoot(RINGS_RUN_DIR);
    Surface found = loadBitmap("bmp/shot.bmp");
    setDataRoot("");
    EXPECT_EQ(surfaceWidth(found), 8);
    EXPECT_EQ(surfaceHeight(found), 6);
    releaseSurface(found);
}

namespace {

// A one-row 24-bit picture of red pixels, written by hand: 14 + 40 header bytes, then the
// row padded to four bytes.
void writeRedRow(const std::string& path, int width) {
    // Rounds up to a multiple of four: width 2 needs 6 bytes and gets 8, width 3 needs 9 and gets
    // 12.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const int fileBytes = 54 + rowBytes;
    std::vector<uint8_t> bytes(static_cast<size_t>(fileBytes), 0);
    // Lowest byte first, as a BMP header stores its numbers: a file of 62 bytes is written as 62,
    // 0, 0, 0.
    auto put32 = [&bytes](size_t at, int value) {
        for (int k = 0; k < 4; ++k) {
            bytes[at + static_cast<size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, fileBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, 1);
    bytes[26] = 1;  // planes
    bytes[28] = 24; // bits per pixel
    for (int x = 0; x < width; ++x) {
        bytes[54 + static_cast<size_t>(x) * 3 + 2] = 0xFF; // blue, green, red
    }
    // The unnamed stream closes at the end of the statement, so the file is complete before a test
    // loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(fileBytes));
}

} // namespace

TEST_F(DisplayFixture, ALoadedAgainFileIsItsOwnSurfaceAndFollowsTheFile) {
    const std::string path = ::testing::TempDir() + "display_reload.bmp";
    writeRedRow(path, 2);
    Surface first = loadBitmap(path.c_str());
    ASSERT_EQ(surfaceWidth(first), 2);
    // Painted over before the second load, so that a shared surface or a spoilt decoded copy would
    // show up as 7.
    const std::vector<uint16_t> painted = {7, 7};
    fillSurfacePixels(first, painted.data());
    Surface second = loadBitmap(path.c_str());
    std::vector<uint16_t> pixels(2);
    ASSERT_TRUE(copySurfacePixels(second, pixels.data()));
    // Full red in 5-6-5 is 0xF800.
    EXPECT_EQ(pixels, (std::vector<uint16_t>{0xF800, 0xF800})) << "painting one left the other";
    releaseSurface(first);
    releaseSurface(second);
    // The same path now holds 66 bytes instead of 62, so a picture remembered from the earlier
    // loads must not be served again.
    writeRedRow(path, 3);
    Surface rewritten = loadBitmap(path.c_str());
    EXPECT_EQ(surfaceWidth(rewritten), 3);
    releaseSurface(rewritten);
    std::remove(path.c_str());
    // With the file gone, no remembered copy may stand in for it.
    EXPECT_EQ(loadBitmap(path.c_str()), nullptr);
}
