// The generated bitmaps: present, the right sizes, visible where they must be, made the same way
// every time, and the title word's points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "art/art.h"
#include "art/image.h"
#include "game/title_word.h"
#include "platform/core/bmp_reader.h"

namespace {

// One row per bitmap, and the table drives most of the file tests: the header and size check, the
// exact set of painted names, the byte comparison and the ink check. A row with keyed set must
// have transparent surroundings; the three full-screen pictures are not keyed and skip that check.
struct Expected {
    const char* name;
    int width;
    int height;
    bool keyed;
};

// Every file the game loads, with the size its drawing positions call for.
constexpr Expected ExpectedFiles[] = {
    {"back.bmp", 640, 480, false},   {"select.bmp", 640, 480, false},
    {"result.bmp", 640, 480, false}, {"player.bmp", 48, 34, true},
    {"shot.bmp", 8, 6, true},        {"count.bmp", 15, 11, true},
    {"crash.bmp", 6, 6, true},       {"sball.bmp", 8, 8, true},
    {"ready.bmp", 400, 72, true},    {"go.bmp", 400, 72, true},
    {"over.bmp", 400, 72, true},     {"clear.bmp", 400, 72, true},
    {"press.bmp", 316, 32, true},    {"combo.bmp", 64, 16, true},
    {"sec.bmp", 40, 16, true},       {"score.bmp", 160, 16, true},
    {"snum.bmp", 100, 20, true},     {"rnum.bmp", 200, 40, true},
    {"ring12.bmp", 32, 32, true},    {"ring13.bmp", 64, 64, true},
    {"ring14.bmp", 128, 128, true},  {"ring15.bmp", 256, 256, true},
    {"ring23.bmp", 64, 64, true},    {"ring24.bmp", 128, 128, true},
    {"ring25.bmp", 256, 256, true},  {"ring32.bmp", 32, 32, true},
    {"ring33.bmp", 64, 64, true},    {"ring34.bmp", 128, 128, true},
    {"ring35.bmp", 256, 256, true},  {"ring42.bmp", 32, 32, true},
    {"ring43.bmp", 64, 64, true},    {"ring44.bmp", 128, 128, true},
    {"ring45.bmp", 256, 256, true},  {"ring53.bmp", 64, 64, true},
    {"ring54.bmp", 128, 128, true},  {"ring55.bmp", 256, 256, true},
    {"ring61.bmp", 6, 6, true},
};

// A file that cannot be opened gives an empty vector rather than an error, so a caller has to
// check the size before it indexes or compares the bytes.
std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RINGS_RUN_DIR has to be a string literal, since it is joined to "/bmp" at compile time. The
// pictures found there come from the build's own run of the generator.
std::filesystem::path builtFile(const std::string& name) {
    return std::filesystem::path(RINGS_RUN_DIR "/bmp") / name;
}

// Inside this build's own tree, so that builds side by side never share it.
std::filesystem::path scratchDirectory() {
    return std::filesystem::path(RINGS_RUN_DIR).parent_path() / "art_test";
}

// Least significant byte first: 54, 0, 0, 0 reads as 54. Each byte is widened to unsigned before
// its shift, because a byte of 128 or more shifted by 24 would not fit a signed int. There is no
// bounds check, so at + 3 must lie inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The picture as the game sees it: RGB565, where 0 is transparent.
DecodedBitmap load(const std::string& name) {
    const std::vector<uint8_t> bytes = readFile(builtFile(name));
    DecodedBitmap bitmap;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // After a failed decode the test therefore goes on with whatever the bitmap holds.
    EXPECT_TRUE(decodeBmp(bytes.data(), bytes.size(), bitmap, error)) << name << ": " << error;
    return bitmap;
}

uint16_t at(const DecodedBitmap& b, int x, int y) {
    // Row by row without a range check: in a picture 48 wide, (24, 17) is pixel 17 * 48 + 24 =
    // 840. An x past the width would silently read from the next row.
    return b.pixels[static_cast<size_t>(y * b.width + x)];
}

// Counts non-transparent pixels; x1 and y1 are exclusive, so neighbouring cells share no column
// and x0 to x0 + 1 is a single column.
int visibleIn(const DecodedBitmap& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            n += at(b, x, y) != 0 ? 1 : 0;
        }
    }
    return n;
}

struct MeanColour {
    double r = 0, g = 0, b = 0;
};

// Average of the visible pixels, each channel scaled to 0..1.
MeanColour meanVisible(const DecodedBitmap& b) {
    MeanColour m;
    int n = 0;
    for (uint16_t p : b.pixels) {
        if (p != 0) {
            // Red has 5 bits, green 6 and blue 5, so each is divided by its own maximum; otherwise
            // green would weigh about twice as much as the others.
            m.r += static_cast<double>(p >> 11) / 31.0;
            m.g += static_cast<double>((p >> 5) & 63) / 63.0;
            m.b += static_cast<double>(p & 31) / 31.0;
            ++n;
        }
    }
    // A picture with no visible pixel keeps zeros instead of dividing by zero.
    if (n > 0) {
        m.r /= n;
        m.g /= n;
        m.b /= n;
    }
    return m;
}

TEST(ArtFiles, EveryFileIsAnUncompressedBottomUp24BitBmpOfItsSize) {
    for (const Expected& e : ExpectedFiles) {
        SCOPED_TRACE(e.name);
        const std::vector<uint8_t> bytes = readFile(builtFile(e.name));
        // Stops here on a missing or cut file, before the fixed header offsets are read. 54 is the
        // 14-byte file header plus the 40-byte info header.
        ASSERT_GE(bytes.size(), 54u);
        // BMP rows are padded to a multiple of four bytes: 15 pixels take 45 bytes, stored as 48.
        const uint32_t rowBytes = (static_cast<uint32_t>(e.width) * 3u + 3u) & ~3u;
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(le32(bytes, 2), bytes.size());
        // The pixels follow the two headers directly, with no palette or gap between them.
        EXPECT_EQ(le32(bytes, 10), 54u);
        EXPECT_EQ(le32(bytes, 14), 40u);
        EXPECT_EQ(le32(bytes, 18), static_cast<uint32_t>(e.width));
        EXPECT_EQ(le32(bytes, 22), static_cast<uint32_t>(e.height)); // positive: bottom-up
        EXPECT_EQ(bytes[28], 24);
        // Compression method 0 means plain, uncompressed pixels.
        EXPECT_EQ(le32(bytes, 30), 0u);
        EXPECT_EQ(bytes.size(), 54u + rowBytes * static_cast<uint32_t>(e.height));

        // The same size must also come out of the game's own decoder, not just the raw header.
        const DecodedBitmap bitmap = load(e.name);
        EXPECT_EQ(bitmap.width, e.width);
        EXPECT_EQ(bitmap.height, e.height);
    }
}

TEST(ArtFiles, TheGeneratorMakesExactlyTheFilesTheGameLoads) {
    std::set<std::string> expected;
    for (const Expected& e : ExpectedFiles) {
        expected.insert(e.name);
    }
    std::set<std::string> painted;
    for (const ArtFile& f : paintAllArt()) {
        // The set alone would hide a name painted twice, so the result of each insert is checked.
        EXPECT_TRUE(painted.insert(f.name).second) << "painted twice: " << f.name;
    }
    EXPECT_EQ(painted, expected);
}

TEST(ArtFiles, SameSourceWritesTheSameBytes) {
    const std::filesystem::path base = scratchDirectory() / "same_bytes";
    // Clears what an earlier run that stopped at an ASSERT may have left, so the files compared
    // below are fresh.
    std::filesystem::remove_all(base);
    std::string error;
    ASSERT_TRUE(writeArt((base / "one").string(), error)) << error;
    ASSERT_TRUE(writeArt((base / "two").string(), error)) << error;
    for (const Expected& e : ExpectedFiles) {
        SCOPED_TRACE(e.name);
        const std::vector<uint8_t> one = readFile(base / "one" / e.name);
        // Two missing files would both read as empty and compare equal.
        ASSERT_FALSE(one.empty());
        EXPECT_EQ(one, readFile(base / "two" / e.name));
        // The build ran the generator program; a painting in this process matches it.
        EXPECT_EQ(one, readFile(builtFile(e.name)));
    }
    std::filesystem::remove_all(base);
}

TEST(ArtFiles, WriteArtReportsADirectoryItCannotMake) {
    std::filesystem::create_directories(scratchDirectory());
    const std::filesystem::path base = scratchDirectory() / "rings_art_plain";
    // The temporary stream closes at the end of this statement, so the plain file exists before
    // writeArt needs a directory of that name. This blocks root too, which a permission bit would
    // not.
    std::ofstream(base) << "a file, not a directory";
    std::string error;
    EXPECT_FALSE(writeArt((base / "bmp").string(), error));
    EXPECT_NE(error.find("rings_art_plain"), std::string::npos) << error;
    std::filesystem::remove(base);
}

TEST(ArtPixels, KeyedPicturesHaveInkWithinTransparentSurroundings) {
    for (const Expected& e : ExpectedFiles) {
        if (!e.keyed) {
            continue;
        }
        SCOPED_TRACE(e.name);
        const DecodedBitmap b = load(e.name);
        const int visible = visibleIn(b, 0, 0, b.width, b.height);
        // Something to see, and transparent surroundings: a keyed sprite is never a full block.
        EXPECT_GT(visible, b.width * b.height / 20);
        // For crash.bmp, 6 by 6, the two bounds allow 2 to 35 visible pixels.
        EXPECT_LT(visible, b.width * b.height);
    }
}

TEST(ArtPixels, EveryDigitCellHoldsItsOwnGlyph) {
    struct Strip {
        const char* name;
        int glyphWidth;
    };
    for (const Strip s : {Strip{"score.bmp", 16}, Strip{"snum.bmp", 10}, Strip{"rnum.bmp", 20}}) {
        SCOPED_TRACE(s.name);
        const DecodedBitmap b = load(s.name);
        // Identical cells collapse into one entry, so ten entries at the end prove that no two
        // digits look alike.
        std::set<std::vector<uint16_t>> glyphs;
        for (int d = 0; d < 10; ++d) {
            const int x0 = d * s.glyphWidth;
            // More ink than a one-pixel stroke of full height would give: at least 17 pixels for
            // score.bmp, which is 16 high.
            EXPECT_GT(visibleIn(b, x0, 0, x0 + s.glyphWidth, b.height), b.height) << "digit " << d;
            // The cell's first column stays clear, so neighbouring digits never touch.
            EXPECT_EQ(visibleIn(b, x0, 0, x0 + 1, b.height), 0) << "digit " << d;
            std::vector<uint16_t> cell;
            for (int y = 0; y < b.height; ++y) {
                for (int x = x0; x < x0 + s.glyphWidth; ++x) {
                    cell.push_back(at(b, x, y));
                }
            }
            glyphs.insert(cell);
        }
        EXPECT_EQ(glyphs.size(), 10u);
    }
}

TEST(ArtPixels, RingsAreHollowWithinTheirSquareWithOneHuePerType) {
    for (int type = 0; type <= 4; ++type) {
        for (int size = 2; size <= 5; ++size) {
            const std::string name =
                "ring" + std::to_string(type + 1) + std::to_string(size) + ".bmp";
            // Types count from 0 here but from 1 in the names. Of the 20 combinations, ring22 and
            // ring52 are not in the table. A listed file that is missing is skipped here too, but
            // fails the header test.
            if (!std::filesystem::exists(builtFile(name))) {
                continue; // combinations the game never draws share the spark picture
            }
            SCOPED_TRACE(name);
            const DecodedBitmap b = load(name);
            const int r = b.width / 2;
            EXPECT_EQ(at(b, r, r), 0) << "the hole";
            // With a 32-pixel ring r is 16, so the tube is probed at (26, 16) and, above the hole,
            // at (16, 5).
            EXPECT_NE(at(b, r + r * 2 / 3, r), 0) << "the tube";
            EXPECT_NE(at(b, r, r / 3), 0) << "the tube";
            for (const auto& [x, y] : {std::pair{0, 0},
                                       {b.width - 1, 0},
                                       {0, b.height - 1},
                                       {b.width - 1, b.height - 1}}) {
                EXPECT_EQ(at(b, x, y), 0) << "corner " << x << "," << y;
            }
            const MeanColour m = meanVisible(b);
            switch (type) {
            case 0: // blue
                EXPECT_GT(m.b, m.r + 0.2);
                EXPECT_GT(m.b, m.g);
                break;
            case 1: // magenta
                EXPECT_GT(m.r, m.g + 0.2);
                EXPECT_GT(m.b, m.g + 0.2);
                break;
            case 2: // green
                EXPECT_GT(m.g, m.r + 0.2);
                EXPECT_GT(m.g, m.b + 0.2);
                break;
            case 3: // grey steel
                // Grey has no leading channel, so the test bounds the spread between the strongest
                // and the weakest.
                EXPECT_LT(std::max({m.r, m.g, m.b}) - std::min({m.r, m.g, m.b}), 0.1);
                break;
            default: // gold
                EXPECT_GT(m.r, m.g);
                EXPECT_GT(m.g, m.b + 0.2);
                break;
            }
        }
    }
}

TEST(ArtPixels, TheShipPointsRightWithItsNoseOnItsCentreLine) {
    const DecodedBitmap ship = load("player.bmp");
    // Shots start 24 pixels right of the centre: the nose is the rightmost thing drawn.
    int noseY = -1;
    // Walks columns from the right edge and stops at the first with ink; noseY becomes the topmost
    // visible pixel there. An empty picture leaves it at -1, which fails the range check below.
    for (int x = ship.width - 1; x >= 0 && noseY < 0; --x) {
        for (int y = 0; y < ship.height; ++y) {
            if (at(ship, x, y) != 0) {
                noseY = y;
                EXPECT_GE(x, 46);
                break;
            }
        }
    }
    // The picture is 34 high, so its middle lies between rows 16 and 17; this allows one row of
    // slack on either side.
    EXPECT_GE(noseY, 15);
    EXPECT_LE(noseY, 18);
    EXPECT_NE(at(ship, 24, 17), 0);
}

TEST(ArtPixels, TheBackgroundStaysDarkBehindThePlay) {
    const DecodedBitmap back = load("back.bmp");
    const MeanColour m = meanVisible(back);
    // Black pixels are left out of the mean, so large empty areas cannot offset bright ones.
    EXPECT_LT((m.r + m.g + m.b) / 3.0, 0.12);
}

TEST(ArtEncoding, RowsArePaddedBottomUpAndNearBlackKeysOutOnlyWhenKeyed) {
    // Three pixels a row: 9 bytes padded to 12.
    Image image(3, 2);
    image.set(0, 0, rgb255(255, 0, 0));
    // RGB565 drops the low 3 bits of red and blue and the low 2 of green: 7 >> 3 and 3 >> 2 are 0,
    // while the 8 below becomes 1.
    image.set(1, 0, rgb255(7, 3, 7)); // would turn to 0 in 16 bits anyway
    image.set(2, 0, rgb255(8, 0, 0)); // the darkest red that still shows
    image.set(0, 1, rgb255(0, 255, 0));
    image.set(1, 1, rgb255(0, 0, 255));
    image.set(2, 1, rgb255(255, 255, 255));
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "plain");
        const std::vector<uint8_t> bytes = encodeBmp(image, keyed);
        ASSERT_EQ(bytes.size(), 54u + 2u * 12u);
        // The bottom row comes first in the file.
        EXPECT_EQ(bytes[54], 0);
        // Pixels are stored blue, green, red, so the green pixel at the left of the bottom row is
        // 0, 255, 0.
        EXPECT_EQ(bytes[55], 255);
        EXPECT_EQ(bytes[56], 0);
        // Bytes 63 to 65 are the padding after the row's 9 bytes and must be zero.
        EXPECT_EQ(bytes[63], 0);
        EXPECT_EQ(bytes[64], 0);
        EXPECT_EQ(bytes[65], 0);
        // The top row starts at 54 + 12 = 66. Its second pixel is 3 bytes on with blue first; the
        // third is 6 bytes on, with red 2 further.
        EXPECT_EQ(bytes[66 + 3], keyed ? 0 : 7); // blue of the near-black pixel, top row
        EXPECT_EQ(bytes[66 + 6 + 2], 8);         // red of the dark red pixel, kept
    }
}

TEST(TitleWord, SixtySevenDistinctPointsFillingTheirBox) {
    std::set<std::pair<int, int>> seen;
    int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
    for (const WordPoint& p : TitleWordPoints) {
        EXPECT_TRUE(seen.insert({p.x, p.y}).second) << p.x << "," << p.y;
        minX = std::min<int>(minX, p.x);
        maxX = std::max<int>(maxX, p.x);
        minY = std::min<int>(minY, p.y);
        maxY = std::max<int>(maxY, p.y);
    }
    EXPECT_EQ(seen.size(), 67u);
    // The box must start at exactly 0, 0 as well as have the right extent, so a shifted word fails
    // too.
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 402);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 134);
}

TEST(TitleWord, NoTwoRingsStandOnTopOfEachOther) {
    // Rings closer than this would blur into a blob rather than a line of rings.
    constexpr double MinimumGap = 14.0;
    for (int i = 0; i < TitleWordPointCount; ++i) {
        // Starting at i + 1 takes each pair once and keeps a point from being measured against
        // itself, which would give a gap of 0.
        for (int j = i + 1; j < TitleWordPointCount; ++j) {
            const double dx = TitleWordPoints[i].x - TitleWordPoints[j].x;
            const double dy = TitleWordPoints[i].y - TitleWordPoints[j].y;
            // The distance is measured in a straight line: 10 across and 10 down is about 14.1 and
            // passes, while 13 across alone does not.
            EXPECT_GE(std::sqrt(dx * dx + dy * dy), MinimumGap) << i << " and " << j;
        }
    }
}

} // namespace
